// The pads in slots 0 to 3 (the host's pad interface) and their built-ins.
// Each step Gamepad_Update keeps the last step's values aside and reads the
// pads again, so "pressed" and "released" mean since the previous step.
//
// Values: a button is down when its value reaches the button threshold
// (0.5); an axis reads through the axis dead zone (0: unchanged). The
// script's pad constants (32769 gp_face1 .. 32788 gp_axisrv) are translated
// to the interface's button and axis numbers; gp_axislv and gp_axisrv read
// their axis inverted, so a stick pushed up reads negative.
//
// An invalid slot or an empty one answers 0 and never fails. Each built-in
// reads only the arguments its caller passed. Main thread only.
#pragma once

#include "host/HostGamepad.h"

// Keeps the current values as the previous ones and takes the given states
// (the host's poll, or a test's).
void Gamepad_Apply(const HostGamepadState states[HOST_GAMEPAD_SLOTS]);
// Gamepad_Apply of the host's poll.
void Gamepad_Update();
// Every pad disconnected and every value 0; the host's pads closed.
void Gamepad_Shutdown();

bool Gamepad_ButtonDown(int slot, int button);
bool Gamepad_ButtonPressed(int slot, int button);
bool Gamepad_ButtonReleased(int slot, int button);
// The translated axis, through the dead zone.
double Gamepad_AxisValue(int slot, int axis);

// Registers gamepad_is_supported, gamepad_get_device_count,
// gamepad_is_connected, gamepad_button_count, gamepad_axis_count,
// gamepad_button_check, gamepad_button_check_pressed,
// gamepad_button_check_released, gamepad_button_value and
// gamepad_axis_value, in this order.
void Function_Gamepad_Init();
