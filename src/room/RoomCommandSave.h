// The saved-game commands: writing the running state to a file in the save
// area or to a script's buffer, and queueing a file or a buffer copy to be
// loaded at the start of the next step (RunPendingLoad.h).
#pragma once

#include <cstdint>

// Writes the saved game to the file in the save area. A running room with a
// physics world cannot be saved: a non-fatal error, and nothing is written.
void RoomCommand_GameSave(const char* name);
// Writes the saved game into the buffer of that index at its position:
// false when there is no such buffer, or (with the non-fatal error) when a
// running room has a physics world.
bool RoomCommand_SaveToBuffer(int32_t index);
// Queues the file (from the save area, else the game's folder) for the
// start of the next step; a warning on the debug console for no name, a
// missing file, or a file load already queued.
void RoomCommand_GameLoad(const char* name);
// Queues a copy of the buffer of that index, to be read from its position,
// replacing a buffer queued before; false, with a warning on the debug
// console, when a file load is queued or there is no such buffer.
bool RoomCommand_QueueLoadBuffer(int32_t index);
