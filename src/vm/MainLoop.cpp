// Main-loop flag, message pump and run state.
#include "vm/MainLoop.h"

#include "vm/GameEnd.h"
#include "vm/VmServices.h"

// Holds the run state as plain globals that other code reads and writes directly; ProcessMessages
// pumps first and tests GameCodeOverdue afterwards, so a value set during the pump is acted on in
// the same call.
bool MainLoopRunning = false;

bool DebuggerPaused = false;
int32_t FrameCounter = 0;
int32_t FramesPerSecond = 0;
bool DrawEventsEnabled = true;
int32_t Score = 0;
int32_t Lives = -1;
double Health = 100.0;
bool ShowScore = true;
bool ShowLives = false;
bool ShowHealth = false;
int32_t TransitionKind = 0;
int32_t CursorSprite = -1;
int32_t GameId = 0;
char* CaptionScore = nullptr;
char* CaptionLives = nullptr;
char* CaptionHealth = nullptr;

void ProcessMessages()
{
    g_VmServices.processMessages();
    if (GameCodeOverdue != 0)
        GameEnd_StopOverdueCode();
}
