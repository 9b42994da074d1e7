// What the renderer asks of the layers above it: the texture messages (the
// data layer), freeing every surface when the device goes (the drawing
// layer), the frame wait of the present (the platform's clock) and the debug
// overlay's frame begin, its drawing over the finished frame and its
// frame-rate report. The
// start-up driver fills the record once (platform/Services.h); a slot's
// stand-in (a renderer test's) does nothing (no messages, no surfaces to
// free), and the frame wait sleeps on the system's timer.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

struct GPUTexture;

// The frame wait's stand-in: a sleep of that many microseconds, rounded up
// to whole milliseconds.
void RenderServices_SleepWait(int64_t microseconds);

struct RenderServices {
    // The texture messages: a texture was unpacked into video memory, or
    // flushed out of it.
    void (*logTextureUnpack)(const GPUTexture* texture) = ServicesSlot_Nothing;
    void (*logTextureFlush)(const GPUTexture* texture) = ServicesSlot_Nothing;
    // Surfaces (render targets known to scripts): all freed.
    void (*freeAllSurfaces)() = ServicesSlot_Nothing;
    // Waits that long on the run-time clock (frame pacing).
    void (*frameWait)(int64_t microseconds) = RenderServices_SleepWait;
    // The debug overlay: a frame begins (the back buffer bound), a frame is
    // finished (drawn over before the last batch goes), the frame rates.
    void (*beginOverlayFrame)() = ServicesSlot_Nothing;
    void (*drawOverlay)() = ServicesSlot_Nothing;
    // A timing bar of the overlay's frame begins (its colour and label) and
    // the innermost open one ends: the drawing layers' own parts of a
    // frame (text drawing).
    void (*beginOverlayBar)(uint32_t colour, const char* label) = ServicesSlot_Nothing;
    void (*endOverlayBar)() = ServicesSlot_Nothing;
    void (*printFPSStats)() = ServicesSlot_Nothing;
};
#define RENDER_SERVICES_SLOTS(X)                                                                                       \
    X(logTextureUnpack) X(logTextureFlush) X(freeAllSurfaces) X(frameWait) X(beginOverlayFrame) X(drawOverlay)       \
        X(beginOverlayBar) X(endOverlayBar) X(printFPSStats)
SERVICES_RECORD_LISTED(RenderServices, RENDER_SERVICES_SLOTS)
extern RenderServices g_RenderServices;
