// The stand-in for the system's pad interface: up to four pads read through
// SDL's game controller layer, in the layout that interface reports (16
// buttons 0 pad up, 1 pad down, 2 pad left, 3 pad right, 4 start, 5 back,
// 6 left stick, 7 right stick, 8 left shoulder, 9 right shoulder, 10 and 11
// the triggers as values, 12 A, 13 B, 14 X, 15 Y; axes 0..3 the left stick
// x and y and the right stick x and y, -1..1, up positive).
// Main thread only.
#pragma once

constexpr int HOST_GAMEPAD_SLOTS = 4;
constexpr int HOST_GAMEPAD_BUTTONS = 16;
constexpr int HOST_GAMEPAD_AXES = 4;

struct HostGamepadState {
    bool connected = false;
    float buttons[HOST_GAMEPAD_BUTTONS] = {};
    float axes[HOST_GAMEPAD_AXES] = {};
};

// Opens pads that arrived and closes pads that left (the controller layer
// is started on the first call), then reads slot 0..3 into out. A slot with
// no pad reads as not connected with every value 0.
void HostGamepad_Poll(HostGamepadState out[HOST_GAMEPAD_SLOTS]);
// Closes every pad and stops the controller layer.
void HostGamepad_Shutdown();
