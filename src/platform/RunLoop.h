// The main loop's iteration and its frame pacing, the run state's start and
// end, and the game's first start.
//
// One iteration waits until the next frame is due (the target is the room's
// speed, or the game timer's rate in the version-2 runtime), runs one step
// between beginning and ending the frame, counts frames per second on the
// whole seconds of the run-time clock and then carries out a pending room
// change: -100 and -400 stop the loop, -200 restarts the game with the
// loaded data kept, a room index goes to that room.
//
// Pacing: the wait is 1,000,000 / rate less the time the last frame took,
// never below 0 and never above one second. When the display presents on
// vertical blanks and its refresh rate is within a tenth of a small whole
// multiple (below 5) of the target, the blanks pace the frame instead of the
// sleep.
//
// Main thread only.
#pragma once

#include <cstdint>

// The display's side of pacing. The renderer owns these once it exists;
// until then no present waits for a vertical blank, so pacing always
// sleeps.
struct DisplayPacingState {
    // The debugger may switch pacing off.
    bool framePacing = true;
    bool verticalSync = false;
    // True while presents cannot be paced by vertical blanks (no display
    // device that waits for them).
    bool noBlankWait = true;
    // Set while the display is in a state where blanks are not to be used.
    bool blanksSuspended = false;
    float refreshRate = 60.0f;
    // Written every iteration.
    int32_t targetFrameRate = 60;
    int32_t blanksPerPresent = 0;
    // Frames presented since the run state was set up.
    int64_t presentedFrames = 0;
};
extern DisplayPacingState DisplayPacing;

// The microseconds to wait before a frame at rate frames per second when
// the last one took elapsed: computed in single precision as the runtime
// always has, held to 0 .. 1,000,000.
int64_t RunLoop_FrameWait(int32_t rate, int64_t elapsed);

struct FrameBlankPacing {
    bool useBlanks;
    int32_t blanks;
};
// Whether a display at refreshRate paces a target of rate frames by
// presenting every n blanks (n the nearer whole number to refreshRate /
// rate, a half taking the lower, below 5 and within 0.1), and n.
FrameBlankPacing RunLoop_BlankPacing(float refreshRate, int32_t rate);

// The run state's defaults (every pass) and their release.
void RunLoop_InitGlobals();
void RunLoop_FreeGlobals();
// The first start of the run: the game's first room unless it is running
// already, then the main loop's entry.
void RunLoop_Start();
// Frame and second counting start now; the step clock too.
void RunLoop_Enter();
// One iteration; returns the frame rate it aimed at.
int32_t RunLoop_Iteration();
