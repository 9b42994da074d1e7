// Saved games: the whole running state written into a binary buffer and
// read back from one, through a file in the save area or a script's buffer. The sections follow each other with no
// header or lengths of their own: the run state, the global variables, the cameras, the room table (every running room
// with its tiles, layers and instances) and the virtual keys.
//
// A saved game is a file the player can replace, so a load checks the whole
// file before it changes anything: every section is read, the rooms into new
// rooms that join nothing, and only when all of it is sound is it applied. A
// file that is cut short or names what the game does not have is refused
// with a warning on the debug console, and the game goes on as it was.
//
// game_load and game_load_buffer queue the saved game; the frame step
// applies it at its start (Run_ApplyPendingLoad), never in the middle of a
// step. A queued buffer is a copy of the script's, taken when it is queued,
// so deleting or reusing the buffer afterwards cannot reach the load.
//
// Main thread only.
#pragma once

#include <cstdint>

class Buffer_Standard;
class IBuffer;

// The value the run-state section starts with.
constexpr int SAVED_GAME_MARKER = 852;

// Registers game_save and game_load.
void SavedGame_RegisterFunctions();
// Registers game_save_buffer and game_load_buffer.
void SavedGame_RegisterBufferFunctions();

// The five sections into a buffer, and back: false, with nothing changed,
// when the buffer does not hold a sound saved game of this game.
void SavedGame_Write(IBuffer* buffer);
bool SavedGame_Read(Buffer_Standard* buffer);
