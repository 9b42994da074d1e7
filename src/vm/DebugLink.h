// What the interpreter reads of the remote debugger: whether its server
// exists (the interpreter then runs code through ExecuteLoop), the step and
// pause requests, and the debugger's routines the interpreter calls, which
// the start-up driver installs (platform/Services.h).
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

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

// The stand-in of breakHolds: without a debugger every break holds.
bool DebugLink_BreakHolds();

// The debugger's routines, a services record (vm/ServicesRecord.h) filled
// once at start-up like the others; each routine does nothing while no
// debugger is connected, and the stand-ins do nothing, so the interpreter
// calls them without testing them.
struct DebugLinkRoutines {
    // The main thread's debugger work (serves the link during long scripts).
    void (*tick)() = ServicesSlot_Nothing;
    // The pause loop: returns when the game is resumed or a step is set.
    void (*waitWhilePaused)() = ServicesSlot_Nothing;
    // Breakpoints: write the saved instruction words back into the code, and
    // write the break words in again.
    void (*restoreCode)() = ServicesSlot_Nothing;
    void (*applyBreakpoints)() = ServicesSlot_Nothing;
    // A run-time error's box: while a debugger is connected it holds the
    // game at the error until the debugger lets it go on, and answers true
    // (the box is not shown).
    bool (*holdAtError)(const char* text) = ServicesSlot_Nothing;
    // Whether the break word just met stops the game (its breakpoint's
    // condition).
    bool (*breakHolds)() = DebugLink_BreakHolds;
};
#define DEBUG_LINK_SLOTS(X)                                                                                            \
    X(tick)                                                                                                            \
    X(waitWhilePaused)                                                                                                 \
    X(restoreCode)                                                                                                     \
    X(applyBreakpoints)                                                                                                \
    X(holdAtError)                                                                                                     \
    X(breakHolds)
SERVICES_RECORD_LISTED(DebugLinkRoutines, DEBUG_LINK_SLOTS)
extern DebugLinkRoutines DebugLink;

// The debugger state of a new start ("VM Init"): no step pending, no pause
// asked, and the interpreter's count of instructions towards its next
// periodic debugger tick back at 0.
void DebugLink_Reset();
