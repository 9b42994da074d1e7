// What the debugger asks of the platform above it: the window's message
// pump (served while the game is held), bringing the window to the front
// when the game runs again, the left button and the mouse's room position
// (the instance picked while paused), and the frame pacing the debugger may
// switch off. The start-up driver fills the record once
// (platform/Services.h); a slot's stand-in (a test without a window) does
// nothing and answers 0.
//
// Main thread only.
#pragma once

#include "vm/ServicesRecord.h"

struct DebuggerServices {
    // Pumps the window's messages; false once the game no longer runs (the
    // window closed).
    bool (*pumpWindow)() = ServicesSlot_Nothing;
    void (*bringWindowToFront)() = ServicesSlot_Nothing;
    // Whether the left button is down, in the input not yet taken by a step.
    bool (*leftButtonDown)() = ServicesSlot_Nothing;
    // The mouse's room position, in that input.
    void (*mouseRoomPosition)(int* x, int* y) = ServicesSlot_Nothing;
    void (*setFramePacing)(bool on) = ServicesSlot_Nothing;
};
#define DEBUGGER_SERVICES_SLOTS(X)                                                                                     \
    X(pumpWindow)                                                                                                      \
    X(bringWindowToFront)                                                                                              \
    X(leftButtonDown)                                                                                                  \
    X(mouseRoomPosition)                                                                                               \
    X(setFramePacing)
SERVICES_RECORD_LISTED(DebuggerServices, DEBUGGER_SERVICES_SLOTS)
extern DebuggerServices g_DebuggerServices;
