// The global built-in variables that do not read the running room: the
// script's arguments, constant-like values, room switching, the run state
// (score, lives, health, their display and captions, the cursor sprite),
// game identity and directories, input, time, the event being run, the last
// error, and the renderer and platform values.
//
// Values that layers above this one hold (the game timer, the save and
// program paths, input) come through the instances layer's services
// (InstanceServices.h); an empty slot reads as its start value (0, the empty
// text) and ignores writes.
#pragma once

#include <cstdint>

#include "instance/VariableConversions.h"

// The action library's relative flag (argument_relative).
extern bool ArgumentRelative;
// Set by any write of show_score.
extern bool ScoreDisplaySet;
// The font glyph cache's texture page size.
extern int32_t FontTexturePageSize;
// A pass's start: the three above back to their first values.
void GlobalVariables_Start();

// The working directory: the game file's path up to and including its last
// '/' (or, without one, its last '\'). Set once per process run; later calls
// do nothing while it is set. Writes the three console lines that show it.
void InitWorkingDirectory(const char* gameFilePath);
const char* WorkingDirectory();
void FreeWorkingDirectory();


// Registers the global variables in three runs of ids, with the room's
// variables and fps_real between them: argument_relative to
// program_directory; mouse_x to fps; current_time to browser_height.
void GlobalVariables_RegisterGame();
void GlobalVariables_RegisterInput();
void GlobalVariables_RegisterSystem();
