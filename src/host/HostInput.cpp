// Keyboard and mouse readings over SDL (see HostInput.h).
#include "host/HostInput.h"

#include <SDL.h>

#include "host/HostKeys.h"
#include "host/HostWindow.h"

namespace {

// The sided modifier keys, which the key-code table folds into 16, 17 and
// 18.
SDL_Scancode SidedScancode(int virtualKey)
{
    switch (virtualKey) {
    case 160:
        return SDL_SCANCODE_LSHIFT;
    case 161:
        return SDL_SCANCODE_RSHIFT;
    case 162:
        return SDL_SCANCODE_LCTRL;
    case 163:
        return SDL_SCANCODE_RCTRL;
    case 164:
        return SDL_SCANCODE_LALT;
    case 165:
        return SDL_SCANCODE_RALT;
    default:
        return SDL_SCANCODE_UNKNOWN;
    }
}

}  // namespace

void HostInput_GetCursorPosition(int* x, int* y)
{
    *x = 0;
    *y = 0;
    // Without a video system the zeros written above stand as the answer.
    if (HostVideo_IsRunning())
        SDL_GetGlobalMouseState(x, y);
}

bool HostInput_IsKeyHeld(int virtualKey)
{
    // Code 0 has to be turned away here: HostKeys_ToVirtualKey returns 0 for keys it cannot map,
    // so any held unmapped key would match it.
    if (!HostVideo_IsRunning() || virtualKey <= 0 || virtualKey > 255)
        return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const SDL_Scancode sided = SidedScancode(virtualKey);
    // The mapping below yields only 16, 17 and 18 for modifiers, so codes 160 to 165 are answered
    // from the physical key alone.
    if (sided != SDL_SCANCODE_UNKNOWN)
        return sided < count && state[sided] != 0;
    // Searches backwards by mapping each held key forward, so several keys can satisfy one code:
    // 13 is held by Return or keypad Enter.
    for (int scancode = 0; scancode < count; ++scancode) {
        if (state[scancode] == 0)
            continue;
        bool extended = false;
        const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        if (HostKeys_ToVirtualKey(key, scancode, &extended) == virtualKey)
            return true;
    }
    return false;
}

bool HostInput_GetNumLock()
{
    return (SDL_GetModState() & KMOD_NUM) != 0;
}

void HostInput_SetNumLock(bool on)
{
    const SDL_Keymod mod = SDL_GetModState();
    // Changes only the modifier flags SDL reports, keeping the other bits; the keyboard's own lock
    // is not switched.
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

void HostInput_WarpMouse(HostWindow* window, int x, int y)
{
    if (HostVideo_IsRunning() && window != nullptr)
        SDL_WarpMouseInWindow(reinterpret_cast<SDL_Window*>(window), x, y);
}
