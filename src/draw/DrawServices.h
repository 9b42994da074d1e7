// What the drawing layer asks of the layers above it: the window's colour,
// the size the game asks for, where each view lies in the window (for the
// mouse's room position) and the mouse in window pixels (the cursor
// sprite). The start-up driver fills the record once (platform/Services.h);
// a slot's stand-in (a test without a window) does nothing and answers 0.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

struct DrawServices {
    // The window colour, 0x00BBGGRR.
    uint32_t (*windowColour)() = ServicesSlot_Nothing;
    // Records the application surface's size as the size the game asks
    // for; it asks the window for no size (no display reset follows).
    void (*setRequestedSize)(int32_t width, int32_t height) = ServicesSlot_Nothing;
    // Where view n lies in the window; clear forgets it.
    void (*setViewport)(int32_t view, int32_t portX, int32_t portY, int32_t portWidth, int32_t portHeight, float viewX,
                        float viewY, float viewWidth, float viewHeight, float angle, int32_t surface,
                        int32_t camera) = ServicesSlot_Nothing;
    void (*clearViewport)(int32_t view) = ServicesSlot_Nothing;
    // The mouse position of device 0 in window pixels.
    int32_t (*mouseX)() = ServicesSlot_Nothing;
    int32_t (*mouseY)() = ServicesSlot_Nothing;
};
#define DRAW_SERVICES_SLOTS(X)                                                                                         \
    X(windowColour)                                                                                                    \
    X(setRequestedSize)                                                                                                \
    X(setViewport)                                                                                                     \
    X(clearViewport)                                                                                                   \
    X(mouseX)                                                                                                          \
    X(mouseY)
SERVICES_RECORD_LISTED(DrawServices, DRAW_SERVICES_SLOTS)
extern DrawServices g_DrawServices;
