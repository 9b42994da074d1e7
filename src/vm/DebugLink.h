// What the interpreter reads of the remote debugger: whether its server
// exists (the interpreter then runs code through ExecuteLoop), the step and
// pause requests, and the debugger's routines the interpreter calls. The
// debugger installs the routines when it starts its server; without a
// server none is called.
#pragma once

#include <cstdint>

class CCode;
class CDebugServer;

// Non-null while the remote-debugger server exists.
extern CDebugServer* DebugServer;

// Set by the debugger's step command: mode -1 none, 0, 1 or 2, with the
// code entry, source line and call depth recorded at the command; and the
// pause request.
struct DebugStepStateRecord {
    int32_t mode = -1;
    const CCode* code = nullptr;
    int32_t line = -1;
    int32_t depth = 0;
    bool pauseRequested = false;
};
extern DebugStepStateRecord DebugStepState;

// Timing_Time of the debugger's last frame work.
extern int64_t DebugLastTickTime;

struct DebugLinkRoutines {
    // The main thread's debugger work (serves the link during long scripts).
    void (*tick)() = nullptr;
    // The pause loop: returns when the game is resumed or a step is set.
    void (*waitWhilePaused)() = nullptr;
    // Breakpoints: write the saved instruction words back into the code, and
    // write the break words in again.
    void (*restoreCode)() = nullptr;
    void (*applyBreakpoints)() = nullptr;
    // A run-time error's box: while a debugger is connected it holds the
    // game at the error until the debugger lets it go on, and answers true
    // (the box is not shown).
    bool (*holdAtError)(const char* text) = nullptr;
    // Whether the break word just met stops the game (its breakpoint's
    // condition).
    bool (*breakHolds)() = nullptr;
};
extern DebugLinkRoutines DebugLink;

// The debugger state of a new start ("VM Init"): no step pending, no pause
// asked, and the interpreter's count of instructions towards its next
// periodic debugger tick back at 0.
void DebugLink_Reset();
