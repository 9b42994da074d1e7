// Both pad interfaces on raw SDL joysticks (see HostGamepad.h).
//
// Pads of the three models the standard interface serves (by USB vendor and
// product) take the user indices 0..3 in the order they are seen and are
// read in the layout the kernel's pad driver gives them: buttons A, B, X, Y,
// left and right shoulder, back, start, guide, left and right stick; axes
// left x, left y, left trigger, right x, right y, right trigger; the d-pad
// as hat 0. Every other joystick is a controller of the second half, named
// by a product GUID built from its vendor and product the way the generic
// controller interface builds it, so the mapping database's lines match.
#include "host/HostGamepad.h"

#include "host/HostHat.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

bool s_started = false;
SDL_Joystick* s_users[HOST_PAD_USERS] = {};

struct OpenJoystick {
    SDL_Joystick* joystick = nullptr;
    int32_t instance = -1;
};
constexpr int kMaxOpen = 32;
OpenJoystick s_open[kMaxOpen];

bool Start()
{
    if (!s_started) {
        // The HID drivers would present pads in the controller layer's own
        // layout; the kernel's raw layout is what the code above expects.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        s_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    return s_started;
}

bool IsStandardPad(Uint16 vendor, Uint16 product)
{
    return (vendor == 0x045E && (product == 0x028E || product == 0x02A1)) || (vendor == 0x28DE && product == 0x11FF);
}

bool IsStandardPadAt(int device)
{
    return IsStandardPad(SDL_JoystickGetDeviceVendor(device), SDL_JoystickGetDeviceProduct(device));
}

bool IsUserJoystick(SDL_JoystickID id)
{
    for (SDL_Joystick* user : s_users) {
        if (user != nullptr && SDL_JoystickInstanceID(user) == id)
            return true;
    }
    return false;
}

// Closes users whose pad left and opens arrived standard pads into free
// user indices.
void RefreshUsers()
{
    for (SDL_Joystick*& user : s_users) {
        if (user != nullptr && !SDL_JoystickGetAttached(user)) {
            SDL_JoystickClose(user);
            user = nullptr;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        if (!IsStandardPadAt(device) || IsUserJoystick(SDL_JoystickGetDeviceInstanceID(device)))
            continue;
        for (SDL_Joystick*& user : s_users) {
            if (user == nullptr) {
                user = SDL_JoystickOpen(device);
                break;
            }
        }
    }
}

SDL_Joystick* User(int user)
{
    if (!s_started || user < 0 || user >= HOST_PAD_USERS)
        return nullptr;
    SDL_Joystick* joystick = s_users[user];
    return joystick != nullptr && SDL_JoystickGetAttached(joystick) ? joystick : nullptr;
}

bool PadLoad()
{
    if (!Start())
        return false;
    RefreshUsers();
    return true;
}

uint8_t Trigger(Sint16 value)
{
    return static_cast<uint8_t>((static_cast<int>(value) + 32768) >> 8);
}

// The driver's vertical axes grow downwards; the standard layout's upwards.
int16_t Upwards(Sint16 value)
{
    return static_cast<int16_t>(value == -32768 ? 32767 : -value);
}

bool PadGetState(int user, HostPadState* out)
{
    // An empty user index may have been filled since the last look.
    if (s_started && user >= 0 && user < HOST_PAD_USERS && s_users[user] == nullptr)
        RefreshUsers();
    SDL_Joystick* joystick = User(user);
    if (joystick == nullptr)
        return false;
    static const uint16_t kButtons[] = {
        HOST_PAD_A,    HOST_PAD_B,     HOST_PAD_X, HOST_PAD_Y,          HOST_PAD_LEFT_SHOULDER, HOST_PAD_RIGHT_SHOULDER,
        HOST_PAD_BACK, HOST_PAD_START, 0,          HOST_PAD_LEFT_THUMB, HOST_PAD_RIGHT_THUMB};
    HostPadState state;
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < static_cast<int>(sizeof kButtons / sizeof kButtons[0]) && b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b) != 0)
            state.buttons |= kButtons[b];
    }
    const Uint8 hat = SDL_JoystickNumHats(joystick) > 0 ? SDL_JoystickGetHat(joystick, 0) : SDL_HAT_CENTERED;
    if ((hat & SDL_HAT_UP) != 0)
        state.buttons |= HOST_PAD_DPAD_UP;
    if ((hat & SDL_HAT_DOWN) != 0)
        state.buttons |= HOST_PAD_DPAD_DOWN;
    if ((hat & SDL_HAT_LEFT) != 0)
        state.buttons |= HOST_PAD_DPAD_LEFT;
    if ((hat & SDL_HAT_RIGHT) != 0)
        state.buttons |= HOST_PAD_DPAD_RIGHT;
    if (SDL_JoystickNumAxes(joystick) >= 6) {
        state.thumbLX = SDL_JoystickGetAxis(joystick, 0);
        state.thumbLY = Upwards(SDL_JoystickGetAxis(joystick, 1));
        state.leftTrigger = Trigger(SDL_JoystickGetAxis(joystick, 2));
        state.thumbRX = SDL_JoystickGetAxis(joystick, 3);
        state.thumbRY = Upwards(SDL_JoystickGetAxis(joystick, 4));
        state.rightTrigger = Trigger(SDL_JoystickGetAxis(joystick, 5));
    }
    *out = state;
    return true;
}

bool PadGetCapabilities(int user, int* subtype)
{
    if (User(user) == nullptr)
        return false;
    *subtype = HOST_PAD_SUBTYPE_GAMEPAD;
    return true;
}

void PadSetState(int user, uint16_t left, uint16_t right)
{
    SDL_Joystick* joystick = User(user);
    // Renewed at every step, so a second outlasts the gap between two.
    if (joystick != nullptr)
        SDL_JoystickRumble(joystick, left, right, 1000);
}

bool JoystickStart()
{
    return Start();
}

OpenJoystick* FindOpen(int32_t instance)
{
    for (OpenJoystick& open : s_open) {
        if (open.joystick != nullptr && open.instance == instance)
            return &open;
    }
    return nullptr;
}

void CopyName(char* out, const char* name)
{
    snprintf(out, HOST_JOYSTICK_NAME, "%s", name != nullptr ? name : "");
}

int JoystickEnumerate(HostJoystickInfo* out, int max)
{
    if (!s_started)
        return -1;
    SDL_JoystickUpdate();
    int listed = 0;
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count && listed < max; ++device) {
        if (IsStandardPadAt(device))
            continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        OpenJoystick* open = FindOpen(id);
        if (open == nullptr) {
            for (OpenJoystick& slot : s_open) {
                if (slot.joystick == nullptr) {
                    open = &slot;
                    break;
                }
            }
            if (open == nullptr)
                continue;
            open->joystick = SDL_JoystickOpen(device);
            open->instance = id;
            if (open->joystick == nullptr)
                continue;
        }
        SDL_Joystick* joystick = open->joystick;
        HostJoystickInfo& info = out[listed++];
        info = HostJoystickInfo();
        info.instance = id;
        const Uint16 vendor = SDL_JoystickGetVendor(joystick);
        const Uint16 product = SDL_JoystickGetProduct(joystick);
        if (vendor != 0 || product != 0) {
            // {product × 65536 + vendor}-0000-0000-0000-"PIDVID" in memory order.
            const uint8_t guid[16] = {static_cast<uint8_t>(vendor),
                                      static_cast<uint8_t>(vendor >> 8),
                                      static_cast<uint8_t>(product),
                                      static_cast<uint8_t>(product >> 8),
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      'P',
                                      'I',
                                      'D',
                                      'V',
                                      'I',
                                      'D'};
            memcpy(info.productGuid, guid, sizeof guid);
        } else {
            const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
            memcpy(info.productGuid, guid.data, sizeof info.productGuid);
        }
        CopyName(info.instanceName, SDL_JoystickName(joystick));
        CopyName(info.productName, SDL_JoystickName(joystick));
        info.axes = SDL_JoystickNumAxes(joystick);
        info.buttons = SDL_JoystickNumButtons(joystick);
        info.hats = SDL_JoystickNumHats(joystick);
        if (info.axes > HOST_JOYSTICK_AXES)
            info.axes = HOST_JOYSTICK_AXES;
        if (info.buttons > HOST_JOYSTICK_BUTTONS)
            info.buttons = HOST_JOYSTICK_BUTTONS;
        if (info.hats > HOST_JOYSTICK_HATS)
            info.hats = HOST_JOYSTICK_HATS;
    }
    return listed;
}

uint32_t JoystickRead(int32_t instance, HostJoystickState* out)
{
    OpenJoystick* open = FindOpen(instance);
    if (open == nullptr || !SDL_JoystickGetAttached(open->joystick))
        return HOST_JOYSTICK_GONE;
    SDL_Joystick* joystick = open->joystick;
    HostJoystickState state;
    const int axes = SDL_JoystickNumAxes(joystick);
    for (int a = 0; a < axes && a < HOST_JOYSTICK_AXES; ++a) {
        const int v = SDL_JoystickGetAxis(joystick, a) * 1000 / 32767;
        state.axes[a] = v < -1000 ? -1000 : v;
    }
    const int hats = SDL_JoystickNumHats(joystick);
    for (int h = 0; h < hats && h < HOST_JOYSTICK_HATS; ++h)
        state.povs[h] = HostHat_Hundredths(SDL_JoystickGetHat(joystick, h));
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttons && b < HOST_JOYSTICK_BUTTONS; ++b)
        state.buttons[b] = SDL_JoystickGetButton(joystick, b) != 0 ? 0x80 : 0;
    *out = state;
    return HOST_JOYSTICK_OK;
}

void JoystickRelease(int32_t instance)
{
    OpenJoystick* open = FindOpen(instance);
    if (open == nullptr)
        return;
    SDL_JoystickClose(open->joystick);
    *open = OpenJoystick();
}

void Shutdown()
{
    for (SDL_Joystick*& user : s_users) {
        if (user != nullptr)
            SDL_JoystickClose(user);
        user = nullptr;
    }
    for (OpenJoystick& open : s_open) {
        if (open.joystick != nullptr)
            SDL_JoystickClose(open.joystick);
        open = OpenJoystick();
    }
    // SDL's joystick system stays up for the next game of the process:
    // starting it reads its whole table of known controllers again, the
    // largest part of a small game's start after the GL context's
    // (HostGamepad_StopSdl stops it).
}

const HostGamepadApi kSdl = {
    PadLoad,           PadGetState,  PadGetCapabilities, PadSetState, JoystickStart,
    JoystickEnumerate, JoystickRead, JoystickRelease,    Shutdown,
};

}  // namespace

const HostGamepadApi* HostGamepad_Sdl()
{
    return &kSdl;
}

void HostGamepad_StopSdl()
{
    Shutdown();
    if (s_started)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    s_started = false;
}
