// The swap chain, outputs and display modes of the GPU stand-in.
//
// The back buffer is the window's own GL framebuffer, as a render target of
// the chain's size (HostGpuTexture_CreateWindowTarget): what is drawn into it
// is drawn into the window, with no copy; Present swaps with the sync
// interval (0 to 4) as SDL's GL swap interval. A driver that refuses an
// interval above 1 gets 1; one that refuses every interval gets 0, and
// pacing then rests on the renderer's own waits.
//
// Full screen is the window's desktop-sized full-screen state. An output is
// an SDL display: its desktop rectangle and its refresh rate (60 Hz when the
// system does not tell). The vertical blank is the next whole refresh
// period on the run-time clock, as no portable interface waits for it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "host/HostGpuDevice.h"
#include "host/HostGpuTexture.h"

struct HostSwapChain;

struct HostSwapChainDesc {
    int32_t width;
    int32_t height;
    int32_t bufferCount;  // 1 to 16
    bool windowed;
};

HostGpuResult HostSwapChain_Create(HostGpuDevice* device, HostWindow* window, const HostSwapChainDesc& desc,
                                   HostSwapChain** out);
void HostSwapChain_Release(HostSwapChain* chain);
// The back buffer; it changes when the buffers are resized.
HostGpuTexture* HostSwapChain_GetBuffer(HostSwapChain* chain);
// Whether the back buffer, drawn into, takes exactly the pixels an RGBA8
// render target of its size would: the window's framebuffer keeps alpha and
// the GL draws into it with a texture's origin
// (HostGpu_DrawsIntoWindowAsIntoTextures). It has no depth or stencil.
bool HostSwapChain_BufferDrawsAsTexture(const HostSwapChain* chain);
int32_t HostSwapChain_GetBufferCount(const HostSwapChain* chain);
// A new back buffer of that size (the old one must no longer be bound).
HostGpuResult HostSwapChain_ResizeBuffers(HostSwapChain* chain, int32_t bufferCount, int32_t width, int32_t height);
HostGpuResult HostSwapChain_SetFullscreenState(HostSwapChain* chain, bool fullscreen);
bool HostSwapChain_IsFullscreen(const HostSwapChain* chain);
// Interval 0 to 4 (others are an invalid call).
HostGpuResult HostSwapChain_Present(HostSwapChain* chain, int syncInterval);
// The interval GL swaps with now.
int HostSwapChain_GetAppliedInterval(const HostSwapChain* chain);
// The window's drawable size in pixels, which the back buffer's size lags
// behind until the buffers are resized.
void HostSwapChain_GetWindowSize(HostSwapChain* chain, int32_t* width, int32_t* height);

struct HostOutput {
    int32_t display;
    int32_t left, top, right, bottom;  // desktop rectangle
    float refreshRate;                 // hertz
};
HostGpuResult HostSwapChain_GetContainingOutput(HostSwapChain* chain, HostOutput* output);
// Output 0 of the system (the primary display); false when there is none.
bool HostOutput_GetPrimary(HostOutput* output);
// Microseconds from now (run-time clock) to the output's next vertical blank.
int64_t HostOutput_TimeToVBlank(const HostOutput& output, int64_t now);

struct HostDisplayMode {
    int32_t width, height;
    int32_t refreshRate;  // 0 when unknown
    int32_t bitsPerPixel;
};
// The current mode of the display the window is on (display 0 without a
// window); false when the video system cannot tell.
bool HostDisplay_GetCurrentMode(HostWindow* window, HostDisplayMode* mode);
// True when the window's display offers a mode with every field given above
// 0 (others match anything); with apply set the window takes it as its
// full-screen mode.
bool HostDisplay_SetMode(HostWindow* window, const HostDisplayMode& wanted, bool apply);
// Index of the display that shows most of the window (0 when unknown).
int HostWindow_GetDisplay(HostWindow* window);
