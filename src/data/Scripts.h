// The script chunk (SCPT) and the preparation step that binds every script
// to its code and runs the game's global initialisation code (GLOB).
//
// The script table and CScript are the virtual machine's (vm/Script.h): the
// interpreter's script calls index it.
#pragma once

#include <cstdint>

// Fills the script table from the chunk's records {name, code index}; empty
// slots stay empty. False, with the failure kept, for a record that runs past
// the file.
bool SCPT_Load(uint32_t payload, uint32_t length);
// Binds every script ("COMPILATION ERROR in Script: %s\n%s" as an aborting
// error and false for one that cannot be bound), then runs the GLOB code in
// order and, with collection on, every script that starts its bytecode.
bool Script_Prepare();
