// Saved games: the whole running state written into a buffer and read back
// from one. The sections follow each other with no header or lengths of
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
// game_load queues the file; the frame step applies it at its start
// (Run_ApplyPendingLoad), never in the middle of a step.
//
// Main thread only.
#pragma once

class GrowBuffer;
class IBuffer;

// The value the run-state section starts with.
constexpr int SAVED_GAME_MARKER = 852;

// Writes the saved game to the file in the save area. A running room with a
// physics world cannot be saved: a non-fatal error, and nothing is written.
void Command_GameSave(const char* name);
// Queues the file (from the save area, else the game's folder) for the
// start of the next step; a warning on the debug console for no name, a
// missing file, or a load already queued.
void Command_GameLoad(const char* name);
// Applies a queued load, if any.
void Run_ApplyPendingLoad();
// Forgets a queued load (game end).
void Run_DropPendingLoad();

// Registers game_save and game_load.
void SavedGame_RegisterFunctions();

// The five sections into a buffer, and back: false, with nothing changed,
// when the buffer does not hold a sound saved game of this game.
void SavedGame_Write(IBuffer* buffer);
bool SavedGame_Read(GrowBuffer* buffer);
