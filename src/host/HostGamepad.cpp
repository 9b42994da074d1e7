// Pads through SDL's game controller layer (see HostGamepad.h).
#include "host/HostGamepad.h"

#include <SDL.h>

namespace {

bool s_started = false;
SDL_GameController* s_pads[HOST_GAMEPAD_SLOTS] = {};

float Stick(Sint16 value)
{
    return static_cast<float>(value) / 32768.0f;
}

void OpenArrivals()
{
    for (int i = 0; i < HOST_GAMEPAD_SLOTS; ++i) {
        if (s_pads[i] != nullptr && !SDL_GameControllerGetAttached(s_pads[i])) {
            SDL_GameControllerClose(s_pads[i]);
            s_pads[i] = nullptr;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        if (!SDL_IsGameController(device))
            continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        bool open = false;
        int free = -1;
        for (int i = 0; i < HOST_GAMEPAD_SLOTS; ++i) {
            if (s_pads[i] != nullptr &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s_pads[i])) == id)
                open = true;
            else if (s_pads[i] == nullptr && free < 0)
                free = i;
        }
        if (!open && free >= 0)
            s_pads[free] = SDL_GameControllerOpen(device);
    }
}

}  // namespace

void HostGamepad_Poll(HostGamepadState out[HOST_GAMEPAD_SLOTS])
{
    if (!s_started)
        s_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    for (int i = 0; i < HOST_GAMEPAD_SLOTS; ++i)
        out[i] = HostGamepadState();
    if (!s_started)
        return;
    SDL_GameControllerUpdate();
    OpenArrivals();
    static const SDL_GameControllerButton kButtons[HOST_GAMEPAD_BUTTONS] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID,      SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,            SDL_CONTROLLER_BUTTON_B,             SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
    };
    for (int i = 0; i < HOST_GAMEPAD_SLOTS; ++i) {
        SDL_GameController* pad = s_pads[i];
        if (pad == nullptr)
            continue;
        HostGamepadState& state = out[i];
        state.connected = true;
        for (int b = 0; b < HOST_GAMEPAD_BUTTONS; ++b) {
            if (kButtons[b] != SDL_CONTROLLER_BUTTON_INVALID)
                state.buttons[b] = SDL_GameControllerGetButton(pad, kButtons[b]) != 0 ? 1.0f : 0.0f;
        }
        // The triggers run 0..32767; their buttons carry the value.
        state.buttons[10] = static_cast<float>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) / 32768.0f;
        state.buttons[11] = static_cast<float>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) / 32768.0f;
        // The controller layer's vertical axes are positive downwards.
        state.axes[0] = Stick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
        state.axes[1] = -Stick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        state.axes[2] = Stick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX));
        state.axes[3] = -Stick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    }
}

void HostGamepad_Shutdown()
{
    for (SDL_GameController*& pad : s_pads) {
        if (pad != nullptr)
            SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (s_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s_started = false;
}
