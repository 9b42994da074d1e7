// The stand-in for the system's two pad interfaces, as one table of entry
// points so that the pad layer above can be handed a fake device in tests.
//
// The first half is shaped after the system's standard pad interface: four
// user indices, each a pad in the fixed standard layout (a button word, two
// 8-bit triggers and four 16-bit stick values with up positive). The second
// half is shaped after the generic game-controller interface: devices with
// anonymous axes (-1000..1000), point-of-view hats (hundredths of a degree
// clockwise from up, 0xFFFFFFFF centred) and buttons (0x80 down), read whole
// into one state record. A device the first half serves is never listed by
// the second.
//
// The SDL table reads raw SDL joysticks (no controller-layer mappings: the
// pad layer has its own mapping database); attached and removed joysticks
// reach the window as device-change messages. Main thread only.
#pragma once

#include <cstdint>

constexpr int HOST_PAD_USERS = 4;
constexpr int HOST_JOYSTICK_AXES = 8;
constexpr int HOST_JOYSTICK_HATS = 4;
constexpr int HOST_JOYSTICK_BUTTONS = 128;
constexpr int HOST_JOYSTICK_NAME = 128;

// Bits of HostPadState::buttons.
enum : uint16_t {
    HOST_PAD_DPAD_UP = 0x0001,
    HOST_PAD_DPAD_DOWN = 0x0002,
    HOST_PAD_DPAD_LEFT = 0x0004,
    HOST_PAD_DPAD_RIGHT = 0x0008,
    HOST_PAD_START = 0x0010,
    HOST_PAD_BACK = 0x0020,
    HOST_PAD_LEFT_THUMB = 0x0040,
    HOST_PAD_RIGHT_THUMB = 0x0080,
    HOST_PAD_LEFT_SHOULDER = 0x0100,
    HOST_PAD_RIGHT_SHOULDER = 0x0200,
    HOST_PAD_A = 0x1000,
    HOST_PAD_B = 0x2000,
    HOST_PAD_X = 0x4000,
    HOST_PAD_Y = 0x8000,
};

struct HostPadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// Pad kinds reported by padGetCapabilities.
enum { HOST_PAD_SUBTYPE_GAMEPAD = 1 };

struct HostJoystickInfo {
    int32_t instance = -1;  // stable while the device stays attached
    uint8_t productGuid[16] = {};
    char instanceName[HOST_JOYSTICK_NAME] = {};
    char productName[HOST_JOYSTICK_NAME] = {};
    int axes = 0;
    int buttons = 0;
    int hats = 0;
};

struct HostJoystickState {
    int32_t axes[HOST_JOYSTICK_AXES] = {};
    uint32_t povs[HOST_JOYSTICK_HATS] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t buttons[HOST_JOYSTICK_BUTTONS] = {};
};

// Result codes of joystickRead: another program holds the device for now
// (the state is not read), or the device has gone.
constexpr uint32_t HOST_JOYSTICK_OK = 0;
constexpr uint32_t HOST_JOYSTICK_BUSY = 0x80070005u;
constexpr uint32_t HOST_JOYSTICK_GONE = 0x8007048Fu;

struct HostGamepadApi {
    // Starts the standard pad interface; false when it is not available.
    bool (*padLoad)();
    // False when no pad is at the user index.
    bool (*padGetState)(int user, HostPadState* out);
    // The pad's subtype (HOST_PAD_SUBTYPE_GAMEPAD …); false when unknown.
    bool (*padGetCapabilities)(int user, int* subtype);
    // Motor speeds 0..65535.
    void (*padSetState)(int user, uint16_t left, uint16_t right);

    // Starts the controller interface; false when it is not available.
    bool (*joystickStart)();
    // Lists up to max attached controllers (opening new ones) in the
    // system's order; -1 when the listing fails.
    int (*joystickEnumerate)(HostJoystickInfo* out, int max);
    // HOST_JOYSTICK_OK with the state, or another code.
    uint32_t (*joystickRead)(int32_t instance, HostJoystickState* out);
    void (*joystickRelease)(int32_t instance);

    // Closes every device; the interfaces may stay started for the next
    // game of the process.
    void (*shutdown)();
};

const HostGamepadApi* HostGamepad_Sdl();
// Closes every device of the SDL table and stops SDL's joystick system (at
// the process's end).
void HostGamepad_StopSdl();
