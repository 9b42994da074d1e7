// What the renderer asks of the layers above it: the texture messages (the
// data layer), freeing every surface when the device goes (the drawing
// layer), the frame wait of the present (the platform's clock) and the debug
// overlay's timing bars around the drawing layers' own parts of a frame.
// The overlay's frame begin, its drawing over the finished frame and its
// frame-rate report are not here: the platform, above both, calls them
// around the renderer's frame (platform/Frame.h). The start-up driver fills
// the record once (platform/Services.h); a slot's stand-in (a renderer
// test's) does nothing (no messages, no surfaces to free, no bars), and the
// frame wait sleeps on the system's timer.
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
    // A timing bar of the overlay's frame begins (its colour and label) and
    // the innermost open one ends: the drawing layers' own parts of a frame
    // (each text drawing, wherever a game's draw event asks for it, deep
    // below the frame's phases that the platform times by name).
    void (*beginOverlayBar)(uint32_t colour, const char* label) = ServicesSlot_Nothing;
    void (*endOverlayBar)() = ServicesSlot_Nothing;
};
#define RENDER_SERVICES_SLOTS(X)                                                                                       \
    X(logTextureUnpack)                                                                                                \
    X(logTextureFlush)                                                                                                 \
    X(freeAllSurfaces)                                                                                                 \
    X(frameWait)                                                                                                       \
    X(beginOverlayBar)                                                                                                 \
    X(endOverlayBar)
SERVICES_RECORD_LISTED(RenderServices, RENDER_SERVICES_SLOTS)
extern RenderServices g_RenderServices;
