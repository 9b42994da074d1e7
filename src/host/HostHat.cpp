// The hat positions (see HostHat.h).
#include "host/HostHat.h"

#include <SDL.h>

// Matches the whole SDL hat mask against the eight directions, 4500 per eighth of a turn; centred
// and contradictory combinations alike come back as 0xFFFFFFFF.
uint32_t HostHat_Hundredths(uint8_t hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return 0xFFFFFFFFu;
    }
}
