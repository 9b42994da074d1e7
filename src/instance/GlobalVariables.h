// The global built-in variables that do not read the running room and whose
// state lives at or below this layer: the script's arguments, constant-like
// values, room switching, the run state (score, lives, health, their
// display and captions, the cursor sprite), game identity and the working
// directory, time, the event being run, the last error, and the system's
// values. The variables whose state the layers above hold are registered
// there, beside it (input, the folders, room_speed, application_surface,
// the back buffer's size); platform/Builtins.cpp orders every run.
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

// The runs of the variable table this layer holds: argument_relative to
// game_project_name; working_directory; cursor_sprite to fps; current_time
// to the reserved id 204; font_texture_page_size to os_browser.
void GlobalVariables_RegisterGame();
void GlobalVariables_RegisterWorkingDirectory();
void GlobalVariables_RegisterScoreDisplay();
void GlobalVariables_RegisterSystem();
void GlobalVariables_RegisterOs();
