// Saved games: the whole running state written into a binary buffer and
// read back from one, through a file in the save area or a script's buffer. The sections follow each other with no header or lengths of
// their own: the run state, the global variables, the cameras, the room
// table (every running room with its tiles, layers and instances) and the
// virtual keys.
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

// Writes the saved game to the file in the save area. A running room with a
// physics world cannot be saved: a non-fatal error, and nothing is written.
void Command_GameSave(const char* name);
// Writes the saved game into the buffer of that index at its position:
// false when there is no such buffer, or (with the non-fatal error) when a
// running room has a physics world.
bool Command_SaveToBuffer(int32_t index);
// Queues the file (from the save area, else the game's folder) for the
// start of the next step; a warning on the debug console for no name, a
// missing file, or a file load already queued.
void Command_GameLoad(const char* name);
// Queues a copy of the buffer of that index, to be read from its position,
// replacing a buffer queued before; false, with a warning on the debug
// console, when a file load is queued or there is no such buffer.
bool Command_QueueLoadBuffer(int32_t index);
// Applies a queued load, if any.
void Run_ApplyPendingLoad();
// Forgets a queued load (game end).
void Run_DropPendingLoad();

// Registers game_save and game_load.
void SavedGame_RegisterFunctions();
// Registers game_save_buffer and game_load_buffer.
void SavedGame_RegisterBufferFunctions();

// The five sections into a buffer, and back: false, with nothing changed,
// when the buffer does not hold a sound saved game of this game.
void SavedGame_Write(IBuffer* buffer);
bool SavedGame_Read(Buffer_Standard* buffer);
