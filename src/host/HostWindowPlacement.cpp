// Window placement over SDL (see HostWindowPlacement.h). SDL places and
// measures the client area itself, so no frame sizes enter here.
#include "host/HostWindowPlacement.h"

#include <SDL.h>

namespace {

// A HostWindow handle is the SDL_Window pointer itself under an opaque type, so only pointers that
// came from SDL may be passed through here.
SDL_Window* HostWindowPlacementToSdl(HostWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

}  // namespace

// A null window reads as (0, 0), which is also a valid position, so the result alone does not
// reveal a null handle.
void HostWindow_GetPosition(HostWindow* window, int* x, int* y)
{
    *x = 0;
    *y = 0;
    if (window != nullptr)
        SDL_GetWindowPosition(HostWindowPlacementToSdl(window), x, y);
}

void HostWindow_SetPosition(HostWindow* window, int x, int y)
{
    if (window != nullptr)
        SDL_SetWindowPosition(HostWindowPlacementToSdl(window), x, y);
}

void HostWindow_Centre(HostWindow* window)
{
    if (window != nullptr)
        SDL_SetWindowPosition(HostWindowPlacementToSdl(window), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool HostWindow_IsVisible(HostWindow* window)
{
    return window != nullptr && (SDL_GetWindowFlags(HostWindowPlacementToSdl(window)) & SDL_WINDOW_SHOWN) != 0;
}

int HostDisplay_GetCount()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    const int count = SDL_GetNumVideoDisplays();
    // SDL reports failure as a negative number; clamping it to 0 lets callers loop over the count
    // directly.
    return count > 0 ? count : 0;
}

bool HostDisplay_GetBounds(int index, int* x, int* y, int* width, int* height)
{
    SDL_Rect bounds;
    // On failure, such as an index out of range, the four outputs keep their old values.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayBounds(index, &bounds) != 0)
        return false;
    *x = bounds.x;
    *y = bounds.y;
    *width = bounds.w;
    *height = bounds.h;
    return true;
}

void HostWindow_SetSizeLimits(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    if (window == nullptr)
        return;
    // SDL rejects sizes below 1, so non-positive limits are replaced: (640, 0, 0, 1080) asks for a
    // minimum of 640x1 and a maximum of 16384x1080.
    SDL_SetWindowMinimumSize(HostWindowPlacementToSdl(window), minWidth > 0 ? minWidth : 1,
                             minHeight > 0 ? minHeight : 1);
    // SDL has no "unlimited" maximum; a very large one stands for it.
    SDL_SetWindowMaximumSize(HostWindowPlacementToSdl(window), maxWidth > 0 ? maxWidth : 16384,
                             maxHeight > 0 ? maxHeight : 16384);
}
