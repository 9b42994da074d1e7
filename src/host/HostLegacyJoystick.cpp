// The two legacy joysticks over SDL joysticks (see HostLegacyJoystick.h).
#include "host/HostLegacyJoystick.h"

#include <SDL.h>

#include <cstring>

#include "host/HostHat.h"

namespace {

// Serves positions and capabilities for ids 0 and 1 through a table of two functions. Both go
// through Joystick, which starts SDL's joystick subsystem on first use, refreshes the device state
// and keeps one open handle per id in this array. The handles belong to this array, so code that
// receives one must not close it.
SDL_Joystick* s_legacyOpen[2] = {nullptr, nullptr};

// The joystick at the system's position id, opened once and kept while it
// stays attached; null when there is none.
SDL_Joystick* Joystick(int id)
{
    if (id < 0 || id > 1)
        return nullptr;
    static bool started = false;
    // A failed start leaves the flag false, so the next call tries again.
    if (!started)
        started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (!started)
        return nullptr;
    // Refreshes attachment and readings first, since the count, the instance check and the later
    // axis and button reads depend on them.
    SDL_JoystickUpdate();
    if (id >= SDL_NumJoysticks()) {
        if (s_legacyOpen[id] != nullptr)
            SDL_JoystickClose(s_legacyOpen[id]);
        s_legacyOpen[id] = nullptr;
        return nullptr;
    }
    const SDL_JoystickID wanted = SDL_JoystickGetDeviceInstanceID(id);
    // Device indexes shift when a joystick leaves: if 0 is unplugged, the former 1 takes index 0.
    // Comparing instance ids catches this, and the handle is reopened for the device now at that
    // position.
    if (s_legacyOpen[id] != nullptr &&
        (!SDL_JoystickGetAttached(s_legacyOpen[id]) || SDL_JoystickInstanceID(s_legacyOpen[id]) != wanted)) {
        SDL_JoystickClose(s_legacyOpen[id]);
        s_legacyOpen[id] = nullptr;
    }
    if (s_legacyOpen[id] == nullptr)
        s_legacyOpen[id] = SDL_JoystickOpen(id);
    return s_legacyOpen[id];
}

uint32_t Axis(SDL_Joystick* joystick, int axis)
{
    // A missing axis reads 32767, the same as the structure's default.
    if (axis >= SDL_JoystickNumAxes(joystick))
        return 32767;
    // The sum is made as a signed int before the cast: -32768 becomes 0, 0 becomes 32768 and 32767
    // becomes 65535.
    return static_cast<uint32_t>(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

uint32_t Pov(SDL_Joystick* joystick)
{
    if (SDL_JoystickNumHats(joystick) < 1)
        return HOST_LEGACY_POV_CENTRED;
    const uint32_t hundredths = HostHat_Hundredths(SDL_JoystickGetHat(joystick, 0));
    return hundredths == 0xFFFFFFFFu ? HOST_LEGACY_POV_CENTRED : hundredths;
}

bool SdlRead(int id, HostLegacyJoystickPosition* out)
{
    SDL_Joystick* joystick = Joystick(id);
    // On failure the output is left untouched, whereas SdlCaps resets its output first.
    if (joystick == nullptr)
        return false;
    out->x = Axis(joystick, 0);
    out->y = Axis(joystick, 1);
    out->z = Axis(joystick, 2);
    out->r = Axis(joystick, 3);
    out->u = Axis(joystick, 4);
    out->v = Axis(joystick, 5);
    out->buttons = 0;
    const int buttons = SDL_JoystickNumButtons(joystick);
    // Stops at 32 so the shift stays within the mask's width.
    for (int b = 0; b < buttons && b < 32; ++b) {
        if (SDL_JoystickGetButton(joystick, b) != 0)
            out->buttons |= 1u << b;
    }
    out->pov = Pov(joystick);
    return true;
}

bool SdlCaps(int id, HostLegacyJoystickCaps* out)
{
    *out = HostLegacyJoystickCaps();
    SDL_Joystick* joystick = Joystick(id);
    if (joystick == nullptr)
        return false;
    const char* name = SDL_JoystickName(joystick);
    if (name != nullptr) {
        // strncpy adds no terminator when the name fills the space, so a long name is cut to 31
        // bytes and ended explicitly.
        strncpy(out->productName, name, sizeof out->productName - 1);
        out->productName[sizeof out->productName - 1] = '\0';
    }
    const int axes = SDL_JoystickNumAxes(joystick);
    out->axes = axes < 6 ? axes : 6;
    out->buttons = SDL_JoystickNumButtons(joystick);
    const uint32_t axisFlags[4] = {HOST_LEGACY_HAS_Z, HOST_LEGACY_HAS_R, HOST_LEGACY_HAS_U, HOST_LEGACY_HAS_V};
    for (int i = 0; i < 4; ++i) {
        // Flag i stands for axis index 2 + i: with four axes, Z and R are set, U and V are not.
        if (axes > 2 + i)
            out->flags |= axisFlags[i];
    }
    if (SDL_JoystickNumHats(joystick) > 0)
        out->flags |= HOST_LEGACY_HAS_POV;
    return true;
}

const HostLegacyJoystickApi kLegacySdl = {SdlRead, SdlCaps};

}  // namespace

const HostLegacyJoystickApi* HostLegacyJoystick_Sdl()
{
    return &kLegacySdl;
}
