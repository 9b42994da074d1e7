// What the interpreter and the layers below the main loop read of it: whether
// the game's main loop has started, the message pump that long-running
// scripts call so the window stays responsive, and the run state that the
// room switch, the built-in variables and the debugger read and write.
//
// The run state starts at the defaults the main loop's RunLoop_InitGlobals sets
// at every pass. Main thread only.
#pragma once

#include <cstdint>

// Set when the game's main loop starts.
extern bool MainLoopRunning;

// Pumps the window messages until the queue is empty (main thread only),
// through the window layer's pump in the services (VmServices.h); then stops
// the running code when it outlived an end signal's grace (GameEnd.h).
void ProcessMessages();

// Set by the debugger: main-loop iterations pump messages but run no step.
extern bool DebuggerPaused;
// Steps run since the game started (the step adds one per whole step).
extern int32_t FrameCounter;
// Frames counted in the last whole second of the run-time clock.
extern int32_t FramesPerSecond;
// The draw phase runs and frames are presented only while set.
extern bool DrawEventsEnabled;
// The legacy score, lives and health and whether each is shown in the
// caption.
extern int32_t Score;
extern int32_t Lives;
extern double Health;
extern bool ShowScore;
extern bool ShowLives;
extern bool ShowHealth;
extern int32_t TransitionKind;
extern int32_t CursorSprite;
extern int32_t GameId;
// The caption texts of score, lives and health: owned copies or null.
extern char* CaptionScore;
extern char* CaptionLives;
extern char* CaptionHealth;
