// The ini_* built-ins: one INI object open at a time for the whole game
// (io/IniFile.h), written to the save area when it is closed or replaced
// while changed, and at shutdown.
//
// Main thread only.
#pragma once

// Registers ini_open_from_string ... ini_section_delete in their order of ids.
void IniFunctions_Register();
// Writes the open INI when it was changed and frees it (the shutdown
// sequence calls it, so a changed INI still open is not lost).
void IniFunctions_CloseOpen();
