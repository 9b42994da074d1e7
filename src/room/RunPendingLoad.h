// The saved game waiting for the start of the next step: a file game_load
// read, or a copy of a script's buffer. A queued file is never replaced by a
// buffer. Main thread only.
#pragma once

class Buffer_Standard;

// Queues the saved game (taking the buffer over), replacing and deleting one
// queued before; fromFile marks a file game_load read.
void Run_QueueLoad(Buffer_Standard* buffer, bool fromFile);
// Whether the queued load is a file.
bool Run_FileLoadQueued();
// Applies a queued load, if any.
void Run_ApplyPendingLoad();
// Forgets a queued load (game end).
void Run_DropPendingLoad();
