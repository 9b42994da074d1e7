// The swap chain, outputs and display modes of the GPU stand-in (see
// HostSwapChain.h).
#include "host/HostSwapChain.h"

#include <SDL.h>

#include "console/Console.h"
#include "vm/MemoryManager.h"

// Presents a window's OpenGL framebuffer as a swap chain with one back buffer, and answers
// questions about displays and their modes through SDL. Create and ResizeBuffers both build the
// buffer through MakeBackBuffer, and Present swaps the window, setting the swap interval first
// when it differs from the one in force. The chain owns its buffer but borrows the device and the
// window, which must outlive it. HostGpu_TakeFault can make several calls return a failure before
// they do any work.
struct HostSwapChain {
    HostGpuDevice* device;
    SDL_Window* window;
    // Null between its release in a resize and its rebuilding; Present refuses to run without it.
    HostGpuTexture* buffer;
    bool drawsAsTexture;  // see HostSwapChain_BufferDrawsAsTexture
    // Only stored and reported; one buffer is created whatever the count.
    int32_t bufferCount;
    bool fullscreen;
    int appliedInterval;  // -1 until the first present
};

namespace {

// Whether the window's framebuffer keeps the 8 bits of alpha a colour
// render target keeps.
bool WindowHasAlpha()
{
    int alpha = 0;
    return SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha) == 0 && alpha >= 8;
}

// A width or height of 0 or less is taken from the window, each on its own: 640 by 0 keeps 640 and
// asks only for the height.
HostGpuResult MakeBackBuffer(HostSwapChain* chain, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        SDL_GL_GetDrawableSize(chain->window, width <= 0 ? &width : nullptr, height <= 0 ? &height : nullptr);
    // A window with no drawable area still gets a 1 by 1 buffer.
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    // Worked out again for each new buffer; both the window's alpha and the device's answer must
    // allow it.
    chain->drawsAsTexture = WindowHasAlpha() && HostGpu_DrawsIntoWindowAsIntoTextures(chain->device);
    return HostGpuTexture_CreateWindowTarget(chain->device, width, height, &chain->buffer);
}

// SDL's interval, or the nearest the driver takes: 1 for a longer one it
// refuses, else 0.
int ApplyInterval(int wanted)
{
    if (SDL_GL_SetSwapInterval(wanted) == 0)
        return wanted;
    // An interval of 4 that the driver refuses is tried as 1, which still waits for the display;
    // only then is waiting turned off.
    if (wanted > 1 && SDL_GL_SetSwapInterval(1) == 0)
        return 1;
    SDL_GL_SetSwapInterval(0);
    return 0;
}

// Falls back to display 0 for a null window or when SDL cannot tell, so callers always get an
// index they can pass on.
int DisplayOf(SDL_Window* window)
{
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    return display >= 0 ? display : 0;
}

}  // namespace

HostGpuResult HostSwapChain_Create(HostGpuDevice* device, HostWindow* window, const HostSwapChainDesc& desc,
                                   HostSwapChain** out)
{
    *out = nullptr;
    if (device == nullptr || window == nullptr || desc.bufferCount < 1 || desc.bufferCount > 16)
        return HOSTGPU_INVALID_CALL;
    HostSwapChain* chain = static_cast<HostSwapChain*>(MEM_ALLOC_CLEAR(sizeof(HostSwapChain)));
    chain->device = device;
    // A HostWindow pointer is an SDL_Window under another name, as the casts throughout this code
    // rely on.
    chain->window = reinterpret_cast<SDL_Window*>(window);
    chain->bufferCount = desc.bufferCount;
    // No accepted sync interval is negative, so the first present always applies its own.
    chain->appliedInterval = -1;
    const HostGpuResult made = MakeBackBuffer(chain, desc.width, desc.height);
    if (made < 0) {
        MemFree(chain);
        return made;
    }
    *out = chain;
    // *out is already set here: a refused switch to full screen returns the occluded status, but
    // the caller still has a working windowed chain to release.
    if (!desc.windowed)
        return HostSwapChain_SetFullscreenState(chain, true) == HOSTGPU_OK ? HOSTGPU_OK : HOSTGPU_STATUS_OCCLUDED;
    return HOSTGPU_OK;
}

void HostSwapChain_Release(HostSwapChain* chain)
{
    if (chain == nullptr)
        return;
    // The window outlives the chain, so it is put back to windowed before the chain goes.
    if (chain->fullscreen)
        SDL_SetWindowFullscreen(chain->window, 0);
    HostGpuTexture_Release(chain->device, chain->buffer);
    MemFree(chain);
}

HostGpuTexture* HostSwapChain_GetBuffer(HostSwapChain* chain)
{
    return chain->buffer;
}

bool HostSwapChain_BufferDrawsAsTexture(const HostSwapChain* chain)
{
    return chain->buffer != nullptr && chain->drawsAsTexture;
}

int32_t HostSwapChain_GetBufferCount(const HostSwapChain* chain)
{
    return chain->bufferCount;
}

HostGpuResult HostSwapChain_ResizeBuffers(HostSwapChain* chain, int32_t bufferCount, int32_t width, int32_t height)
{
    if (HostGpu_TakeFault(HOSTGPU_FAULT_RESIZE_REMOVED))
        return HOSTGPU_DEVICE_REMOVED;
    // Checked before the release below, so a refused call leaves the old buffer usable.
    if (bufferCount < 0 || bufferCount > 16)
        return HOSTGPU_INVALID_CALL;
    // The old buffer is released before the new one is made, so pointers from
    // HostSwapChain_GetBuffer are no longer valid after a resize and must be fetched again.
    HostGpuTexture_Release(chain->device, chain->buffer);
    chain->buffer = nullptr;
    if (bufferCount > 0)
        chain->bufferCount = bufferCount;  // 0 keeps the count
    return MakeBackBuffer(chain, width, height);
}

HostGpuResult HostSwapChain_SetFullscreenState(HostSwapChain* chain, bool fullscreen)
{
    if (fullscreen && HostGpu_TakeFault(HOSTGPU_FAULT_FULLSCREEN_OCCLUDED))
        return HOSTGPU_NOT_CURRENTLY_AVAILABLE;
    // Desktop full screen covers the display at its current resolution without a mode change. The
    // flag below changes only when SDL agrees, so it keeps matching the window.
    if (SDL_SetWindowFullscreen(chain->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        DebugConsole->Output("GPU: full-screen switch refused: %s\n", SDL_GetError());
        return HOSTGPU_NOT_CURRENTLY_AVAILABLE;
    }
    chain->fullscreen = fullscreen;
    return HOSTGPU_OK;
}

bool HostSwapChain_IsFullscreen(const HostSwapChain* chain)
{
    return chain->fullscreen;
}

HostGpuResult HostSwapChain_Present(HostSwapChain* chain, int syncInterval)
{
    if (HostGpu_TakeFault(HOSTGPU_FAULT_PRESENT_REMOVED))
        return HOSTGPU_DEVICE_REMOVED;
    if (HostGpu_TakeFault(HOSTGPU_FAULT_PRESENT_RESET))
        return HOSTGPU_DEVICE_RESET;
    // Intervals run from 0, no waiting, to 4 display refreshes per present.
    if (HostGpu_TakeFault(HOSTGPU_FAULT_PRESENT_INVALID) || syncInterval < 0 || syncInterval > 4 ||
        chain->buffer == nullptr)
        return HOSTGPU_INVALID_CALL;
    // The field holds what the driver took, not what was asked: if 4 was cut to 1, the next
    // present with 4 asks again, while one with 1 does not.
    if (syncInterval != chain->appliedInterval)
        chain->appliedInterval = ApplyInterval(syncInterval);
    SDL_GL_SwapWindow(chain->window);
    return HOSTGPU_OK;
}

void HostSwapChain_GetWindowSize(HostSwapChain* chain, int32_t* width, int32_t* height)
{
    SDL_GL_GetDrawableSize(chain->window, width, height);
}

int HostSwapChain_GetAppliedInterval(const HostSwapChain* chain)
{
    return chain->appliedInterval;
}

namespace {

bool OutputOf(int display, HostOutput* output)
{
    SDL_Rect bounds;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
        return false;
    SDL_DisplayMode mode;
    // Stays at 60 when SDL does not know the rate, which it reports as 0.
    float rate = 60.0f;
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        rate = static_cast<float>(mode.refresh_rate);
    *output = {display, bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h, rate};
    return true;
}

}  // namespace

HostGpuResult HostSwapChain_GetContainingOutput(HostSwapChain* chain, HostOutput* output)
{
    if (HostGpu_TakeFault(HOSTGPU_FAULT_NO_OUTPUT))
        return HOSTGPU_NOT_FOUND;
    return OutputOf(DisplayOf(chain->window), output) ? HOSTGPU_OK : HOSTGPU_NOT_FOUND;
}

bool HostOutput_GetPrimary(HostOutput* output)
{
    return OutputOf(0, output);
}

// An estimate from the refresh rate alone, with refreshes assumed at whole multiples of the period
// from time 0; the display is not asked. Times are in microseconds.
int64_t HostOutput_TimeToVBlank(const HostOutput& output, int64_t now)
{
    const float rate = output.refreshRate > 0.0f ? output.refreshRate : 60.0f;
    const int64_t period = static_cast<int64_t>(1000000.0f / rate);
    if (period <= 0)
        return 0;
    // The added period keeps the remainder from going negative when now is. At 60 Hz the period is
    // 16666, so now = 20000 is 3334 into it and 13332 remain; exactly on a multiple, a whole
    // period remains.
    const int64_t into = ((now % period) + period) % period;
    return period - into;
}

bool HostDisplay_GetCurrentMode(HostWindow* window, HostDisplayMode* mode)
{
    SDL_DisplayMode current;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 ||
        SDL_GetCurrentDisplayMode(DisplayOf(reinterpret_cast<SDL_Window*>(window)), &current) != 0)
        return false;
    *mode = {current.w, current.h, current.refresh_rate, static_cast<int32_t>(SDL_BYTESPERPIXEL(current.format) * 8)};
    return true;
}

// Takes the first listed mode that fits, where a wanted value of 0 or less matches anything. With
// apply false, or without a window, it only tests whether such a mode exists.
bool HostDisplay_SetMode(HostWindow* window, const HostDisplayMode& wanted, bool apply)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    SDL_Window* sdlWindow = reinterpret_cast<SDL_Window*>(window);
    const int display = DisplayOf(sdlWindow);
    // A failed query gives a negative count, so the loop is skipped and the answer is false.
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        const int bits = static_cast<int>(SDL_BYTESPERPIXEL(mode.format) * 8);
        if ((wanted.width > 0 && wanted.width != mode.w) || (wanted.height > 0 && wanted.height != mode.h) ||
            (wanted.refreshRate > 0 && wanted.refreshRate != mode.refresh_rate) ||
            (wanted.bitsPerPixel > 0 && wanted.bitsPerPixel != bits))
            continue;
        // SDL uses this mode only for true full screen. The desktop full screen that
        // HostSwapChain_SetFullscreenState asks for keeps the desktop's mode.
        if (apply && sdlWindow != nullptr && SDL_SetWindowDisplayMode(sdlWindow, &mode) != 0)
            return false;
        return true;
    }
    return false;
}

int HostWindow_GetDisplay(HostWindow* window)
{
    return DisplayOf(reinterpret_cast<SDL_Window*>(window));
}
