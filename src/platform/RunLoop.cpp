// The main loop's iteration, frame pacing and the run state (see RunLoop.h).
#include "platform/RunLoop.h"

#include <cmath>
#include <cstring>

#include "audio/SoundHardware.h"
#include "data/Header.h"
#include "debugger/Breakpoints.h"
#include "vm/Profiler.h"
#include "console/Console.h"
#include "overlay/DebugOverlay.h"
#include "draw/RenderFrame.h"
#include "instance/CurrentRoom.h"
#include "io/SaveArea.h"
#include "platform/Frame.h"
#include "platform/GameStep.h"
#include "platform/VirtualKey.h"
#include "platform/Gamepad.h"
#include "platform/ProcessEntry.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "platform/WindowOps.h"
#include "render/Display.h"
#include "render/GraphicsView.h"
#include "room/FrameStep.h"
#include "room/Room.h"
#include "room/RunRoomSwitch.h"
#include "audio/SoundHardware.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/Random.h"
#include "vm/RoomState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/Timing.h"

DisplayPacingState DisplayPacing;

namespace {

constexpr int32_t kDefaultRate = 60;
constexpr int64_t kSecond = 1000000;

int64_t s_frameStart = 0;
int64_t s_secondStart = 0;
int32_t s_framesThisSecond = 0;

void FreeCaption(char*& caption)
{
    MemFree(caption);
    caption = nullptr;
}

// A room with a caption shows it as the window's title, from its start and
// whenever the room's caption changes; a caption the game gave the window
// itself stands until then.
char* s_shownRoomCaption = nullptr;

void ShowRoomCaption()
{
    const char* caption = Run_Room != nullptr ? Run_Room->caption : nullptr;
    if (caption == nullptr || caption[0] == '\0') {
        FreeCaption(s_shownRoomCaption);
        return;
    }
    if (s_shownRoomCaption != nullptr && strcmp(s_shownRoomCaption, caption) == 0)
        return;
    FreeCaption(s_shownRoomCaption);
    s_shownRoomCaption = VM_StrDup(caption);
    Window_SetCaption(caption, false);
}

}  // namespace

int64_t RunLoop_FrameWait(int32_t rate, int64_t elapsed)
{
    if (rate < 1)
        rate = 1;
    float wait = 1000000.0f / static_cast<float>(rate) - static_cast<float>(elapsed);
    if (wait < 0.0f)
        wait = 0.0f;
    // A deficit of more than a second can exceed what a 64-bit count holds
    // only in theory; the limit comes before the conversion.
    if (wait > 1000000.0f)
        wait = 1000000.0f;
    return static_cast<int64_t>(wait);
}

FrameBlankPacing RunLoop_BlankPacing(float refreshRate, int32_t rate)
{
    FrameBlankPacing pacing{false, 0};
    if (rate < 1)
        return pacing;
    const float t = refreshRate / static_cast<float>(rate);
    const float low = std::floor(t);
    const float high = std::ceil(t);
    // A fraction of exactly one half takes the lower.
    const float n = t - low <= high - t ? low : high;
    if (std::fabs(t - n) < 0.1f && n < 5.0f && n >= 1.0f) {
        pacing.useBlanks = true;
        pacing.blanks = static_cast<int32_t>(n);
    }
    return pacing;
}

void RunLoop_InitGlobals()
{
    GameRunning = false;
    DebuggerPaused = false;
    QuitReceived = false;
    NewRoom = ROOM_NO_CHANGE;
    CurrentRoomIndex = -1;
    FrameCounter = 0;
    FramesPerSecond = 0;
    DrawEventsEnabled = true;
    Score = 0;
    Lives = -1;
    Health = 100.0;
    ShowScore = true;
    ShowLives = false;
    ShowHealth = false;
    TransitionKind = 0;
    CursorSprite = -1;
    GameId = 0;
    FreeCaption(CaptionScore);
    FreeCaption(CaptionLives);
    FreeCaption(CaptionHealth);
    CaptionHealth = VM_StrDup("Health: ");
    DisplayPacing.presentedFrames = 0;
    // A relaunched game draws as the first game of a process does: text with
    // the default font, left and top aligned, black and opaque, into an
    // application surface of the window's size.
    Render_Start();
    // Nor does it inherit the last game's random generator or its errors.
    Random_Start();
    ErrorOccurred = false;
    RuntimeError_SetLastString(nullptr);
}

void RunLoop_FreeGlobals()
{
    FreeCaption(CaptionScore);
    FreeCaption(CaptionLives);
    FreeCaption(CaptionHealth);
    FreeCaption(s_shownRoomCaption);
    ProcessEntry_ClearGamePaths();
    GameId = 0;
}

void RunLoop_Start()
{
    if (!GameRunning) {
        GameRunning = true;
        Run_StartGame();
        // A game stopped during its start (a "-headless" run after the
        // first room's creation code) never enters the main loop.
        if (NewRoom == ROOM_STOP_GAME) {
            GameRunning = false;
            return;
        }
    }
    GameRunning = true;
    DebuggerPaused = false;
    RunLoop_Enter();
}

void RunLoop_Enter()
{
    const int64_t now = Timing_Time();
    s_frameStart = now;
    FramesPerSecond = 0;
    s_framesThisSecond = 0;
    s_secondStart = now;
    Window_Pump();
    ReleaseConsole->Output("**********************************.\n");
    ReleaseConsole->Output("Entering main loop.\n");
    ReleaseConsole->Output("**********************************.\n");
    MemoryManager_EnterMainLoop();
    MainLoopRunning = true;
    FrameStep_SetTimeBase(now);
}

int32_t RunLoop_Iteration()
{
    MemoryManager_FrameTick();
    const int64_t now = Timing_Time();
    if (now < s_frameStart)
        s_frameStart = now;

    int32_t rate = kDefaultRate;
    bool syncEligible = true;
    bool timerStopped = false;
    if (g_IsVersion2Runtime) {
        GameTimer.Update();
        syncEligible = false;
        const double timerRate = GameTimer.GetFPS();
        if (timerRate > 0.0) {
            rate = static_cast<int32_t>(timerRate);
            syncEligible = true;
        } else {
            timerStopped = true;
        }
    } else if (Run_Room != nullptr) {
        if (Run_Room->speed < 1)
            Run_Room->speed = 1;
        rate = Run_Room->speed;
    }
    DisplayPacing.targetFrameRate = rate;

    // The profiler's own time is not the game's: it is left out of the
    // frame's length.
    const int64_t overhead = ProfilingActive ? ProfileLastFrameOverhead : 0;
    int64_t wait = timerStopped ? 0 : RunLoop_FrameWait(rate, now - s_frameStart - overhead);
    if (DisplayPacing.framePacing) {
        if (!DisplayPacing.noBlankWait && !DisplayPacing.blanksSuspended) {
            int32_t blanks = DisplayPacing.verticalSync ? 1 : 0;
            if (syncEligible) {
                const FrameBlankPacing pacing = RunLoop_BlankPacing(DisplayPacing.refreshRate, rate);
                if (pacing.useBlanks) {
                    wait = 0;
                    blanks = pacing.blanks > blanks ? pacing.blanks : blanks;
                }
            }
            DisplayPacing.blanksPerPresent = blanks;
        }
        ProfilePhaseScope mark(PHASE_ROOM_SPEED_SYNC);
        DebugOverlay_BeginBar(0xFF804040u, "TimingWait");
        Timing_Wait(wait);
        DebugOverlay_EndBar();
    }
    if (!GameRunning)
        return kDefaultRate;
    {
        ProfilePhaseScope mark(PHASE_SOUND_TICK);
        SoundTick();
    }

    s_frameStart = Timing_Time();
    if (s_frameStart < s_secondStart)
        s_secondStart = s_frameStart;
    if (s_frameStart / kSecond > s_secondStart / kSecond) {
        FramesPerSecond = s_framesThisSecond;
        s_secondStart = s_frameStart;
        s_framesThisSecond = 0;
    }
    ++s_framesThisSecond;

    if (!DebuggerPaused) {
        // A resized window settles for a few frames before the device
        // follows it.
        const bool device = GR_D3D_Device != nullptr;
        if (DisplayResetCountdown > 1) {
            if (device)
                Graphics_AdjustWindow();
            --DisplayResetCountdown;
        } else if (DisplayResetCountdown == 1) {
            if (device)
                Graphics_ResetDevice();
            DisplayResetCountdown = 0;
        }
        ShowRoomCaption();
        {
            ProfilePhaseScope mark(PHASE_START_FRAME);
            Frame_Start();
        }
        const bool profiled = ProfilingActive;
        if (profiled)
            Profiler.BeginStep();
        DoAStep();
        if (profiled)
            Profiler.EndStep();
        VirtualKey_DrawAll();
        // A frame that ends with a change to another room pending is drawn
        // but not shown.
        const bool present = NewRoom < 0 && DrawEventsEnabled;
        {
            ProfilePhaseScope mark(PHASE_END_FRAME);
            Frame_End(present);
        }
        if (present)
            ++DisplayPacing.presentedFrames;
        if (ProcessEntry_GameChangeRequested())
            NewRoom = ROOM_STOP_GAME;
        const int32_t change = NewRoom;
        if (change == ROOM_END_GAME || change == ROOM_STOP_GAME) {
            GameRunning = false;
            return kDefaultRate;
        }
        if (change == ROOM_RESTART_GAME) {
            Run_EndGame();
            // A launched game that restarts by itself is on its own from
            // then on: its launcher's save folder is closed to it.
            SaveArea_SetParentSaveFolder(nullptr);
            // A restart the debugger asked for held its breakpoints out of
            // the old game's end.
            Breakpoints_Resume();
            // The restarted game learns of the pads already attached.
            Gamepad_PostDiscoveredEvents();
            Run_StartGame();
        } else if (change >= 0) {
            Run_GotoRoom(change);
        } else if (change != ROOM_NO_CHANGE) {
            // The reserved code and values no request makes: nothing to do.
            NewRoom = ROOM_NO_CHANGE;
        }
    }
    if (g_IsVersion2Runtime)
        return static_cast<int32_t>(GameTimer.GetFPS());
    if (Run_Room != nullptr)
        return Run_Room->speed;
    return kDefaultRate;
}
