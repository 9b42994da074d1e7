// The stand-in for the system's two-joystick position interface: joystick
// 0 and 1 are the first two attached SDL joysticks in the system's order.
// Positions are unsigned 0..65535 per axis (SDL's -32768..32767 moved up by
// 32768), the buttons a bit mask of the first 32, the point-of-view hat in
// hundredths of a degree clockwise from up, 65535 when centred. As a table
// of entry points so that tests can hand the joystick layer a fake device.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int HOST_LEGACY_JOYSTICK_NAME = 32;
constexpr uint32_t HOST_LEGACY_POV_CENTRED = 65535;

struct HostLegacyJoystickPosition {
    uint32_t x = 32767, y = 32767, z = 32767, r = 32767, u = 32767, v = 32767;
    uint32_t buttons = 0;
    uint32_t pov = HOST_LEGACY_POV_CENTRED;
};

// Capability flags: a third to sixth axis, a point-of-view hat.
enum : uint32_t {
    HOST_LEGACY_HAS_Z = 0x01,
    HOST_LEGACY_HAS_R = 0x02,
    HOST_LEGACY_HAS_U = 0x04,
    HOST_LEGACY_HAS_V = 0x08,
    HOST_LEGACY_HAS_POV = 0x10,
};

struct HostLegacyJoystickCaps {
    char productName[HOST_LEGACY_JOYSTICK_NAME] = {};
    int32_t axes = 0;
    int32_t buttons = 0;
    uint32_t flags = 0;
};

struct HostLegacyJoystickApi {
    // False when the joystick is not attached or cannot be read.
    bool (*read)(int id, HostLegacyJoystickPosition* out);
    bool (*caps)(int id, HostLegacyJoystickCaps* out);
};

const HostLegacyJoystickApi* HostLegacyJoystick_Sdl();
