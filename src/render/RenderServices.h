// What the renderer asks of the layers above it: the texture messages (the
// data layer), freeing every surface when the device goes (the drawing
// layer), and the frame wait of the present (the platform's clock). The
// start-up driver fills the record once (platform/Services.h); a slot left
// empty (a renderer test) does nothing: no messages, no surfaces to free, no
// wait.
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

struct RenderServices {
    // The texture messages: a texture was unpacked into video memory, or
    // flushed out of it.
    void (*logTextureUnpack)(const GPUTexture* texture) = nullptr;
    void (*logTextureFlush)(const GPUTexture* texture) = nullptr;
    // Surfaces (render targets known to scripts): all freed.
    void (*freeAllSurfaces)() = nullptr;
    // Waits that long on the run-time clock (frame pacing).
    void (*frameWait)(int64_t microseconds) = nullptr;
};
extern RenderServices g_RenderServices;
