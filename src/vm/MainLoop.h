// What the interpreter asks of the main loop and the window: whether the
// game's main loop has started, and the message pump that long-running
// scripts call so the window stays responsive. The window layer installs
// its pump; until it does, pumping does nothing.
#pragma once

// Set when the game's main loop starts.
extern bool MainLoopRunning;

// Pumps the window messages until the queue is empty (main thread only).
void ProcessMessages();
// Installs the window layer's pump (null: none).
void ProcessMessages_SetHandler(void (*pump)());
