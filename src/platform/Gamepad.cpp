// The pad slots and their built-ins (see Gamepad.h).
#include "platform/Gamepad.h"

#include <cmath>

#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

constexpr float kButtonThreshold = 0.5f;
constexpr float kAxisDeadZone = 0.0f;
// An axis number with this bit reads its axis inverted.
constexpr int kAxisInverted = 0x8000;
constexpr int kFirstPadConstant = 0x8000;
constexpr int kFace1 = 32769;
constexpr int kPadRight = 32784;
constexpr int kAxisLH = 32785;
constexpr int kAxisRV = 32788;

struct Pad {
    HostGamepadState current;
    HostGamepadState previous;
};
Pad s_pads[HOST_GAMEPAD_SLOTS];

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < HOST_GAMEPAD_SLOTS;
}

// gp_face1 .. gp_padr to the interface's button numbers.
int TranslateButton(int value)
{
    static const int kButtons[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    if (value < kFirstPadConstant)
        return value;
    if (value >= kFace1 && value <= kPadRight)
        return kButtons[value - kFace1];
    return 0;
}

// gp_axislh .. gp_axisrv to the interface's axes; the vertical ones inverted.
int TranslateAxis(int value)
{
    static const int kAxes[] = {0, 1 | kAxisInverted, 2, 3 | kAxisInverted};
    if (value < kFirstPadConstant)
        return value;
    if (value >= kAxisLH && value <= kAxisRV)
        return kAxes[value - kAxisLH];
    return 0;
}

float ButtonOf(const HostGamepadState& state, int button)
{
    return button >= 0 && button < HOST_GAMEPAD_BUTTONS ? state.buttons[button] : 0.0f;
}

#define BUILTIN(name) void name(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)

BUILTIN(F_GamepadIsSupported)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, 1);
}

BUILTIN(F_GamepadGetDeviceCount)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, HOST_GAMEPAD_SLOTS);
}

BUILTIN(F_GamepadIsConnected)
{
    Result_SetReal(result, 0);
    if (argCount >= 1) {
        const int slot = GetArgInt32(args, 0);
        Result_SetReal(result, ValidSlot(slot) && s_pads[slot].current.connected ? 1 : 0);
    }
}

BUILTIN(F_GamepadButtonCount)
{
    Result_SetReal(result, 0);
    if (argCount >= 1 && ValidSlot(GetArgInt32(args, 0)))
        Result_SetReal(result, HOST_GAMEPAD_BUTTONS);
}

BUILTIN(F_GamepadAxisCount)
{
    Result_SetReal(result, 0);
    if (argCount >= 1 && ValidSlot(GetArgInt32(args, 0)))
        Result_SetReal(result, HOST_GAMEPAD_AXES);
}

BUILTIN(F_GamepadButtonCheck)
{
    Result_SetReal(result, 0);
    if (argCount >= 2)
        Result_SetReal(result, Gamepad_ButtonDown(GetArgInt32(args, 0), GetArgInt32(args, 1)) ? 1 : 0);
}

BUILTIN(F_GamepadButtonCheckPressed)
{
    Result_SetReal(result, 0);
    if (argCount >= 2)
        Result_SetReal(result, Gamepad_ButtonPressed(GetArgInt32(args, 0), GetArgInt32(args, 1)) ? 1 : 0);
}

BUILTIN(F_GamepadButtonCheckReleased)
{
    Result_SetReal(result, 0);
    if (argCount >= 2)
        Result_SetReal(result, Gamepad_ButtonReleased(GetArgInt32(args, 0), GetArgInt32(args, 1)) ? 1 : 0);
}

BUILTIN(F_GamepadButtonValue)
{
    Result_SetReal(result, 0);
    if (argCount < 2)
        return;
    const int slot = GetArgInt32(args, 0);
    if (ValidSlot(slot))
        Result_SetReal(result, ButtonOf(s_pads[slot].current, TranslateButton(GetArgInt32(args, 1))));
}

BUILTIN(F_GamepadAxisValue)
{
    Result_SetReal(result, 0);
    if (argCount >= 2)
        Result_SetReal(result, Gamepad_AxisValue(GetArgInt32(args, 0), GetArgInt32(args, 1)));
}

#undef BUILTIN

}  // namespace

void Gamepad_Apply(const HostGamepadState states[HOST_GAMEPAD_SLOTS])
{
    for (int i = 0; i < HOST_GAMEPAD_SLOTS; ++i) {
        s_pads[i].previous = s_pads[i].current;
        s_pads[i].current = states[i];
    }
}

void Gamepad_Update()
{
    HostGamepadState states[HOST_GAMEPAD_SLOTS];
    HostGamepad_Poll(states);
    Gamepad_Apply(states);
}

void Gamepad_Shutdown()
{
    for (Pad& pad : s_pads)
        pad = Pad();
    HostGamepad_Shutdown();
}

bool Gamepad_ButtonDown(int slot, int button)
{
    return ValidSlot(slot) && ButtonOf(s_pads[slot].current, TranslateButton(button)) >= kButtonThreshold;
}

bool Gamepad_ButtonPressed(int slot, int button)
{
    if (!ValidSlot(slot))
        return false;
    const int b = TranslateButton(button);
    return ButtonOf(s_pads[slot].current, b) >= kButtonThreshold &&
           ButtonOf(s_pads[slot].previous, b) < kButtonThreshold;
}

bool Gamepad_ButtonReleased(int slot, int button)
{
    if (!ValidSlot(slot))
        return false;
    const int b = TranslateButton(button);
    return ButtonOf(s_pads[slot].current, b) < kButtonThreshold &&
           ButtonOf(s_pads[slot].previous, b) >= kButtonThreshold;
}

double Gamepad_AxisValue(int slot, int axis)
{
    if (!ValidSlot(slot))
        return 0.0;
    int index = TranslateAxis(axis);
    const double sign = (index & kAxisInverted) != 0 ? -1.0 : 1.0;
    index &= ~kAxisInverted;
    if (index < 0 || index >= HOST_GAMEPAD_AXES)
        return 0.0;
    const double v = s_pads[slot].current.axes[index];
    const double d = kAxisDeadZone;
    if (d <= 0.0)
        return sign * v;
    if (std::fabs(v) < d)
        return 0.0;
    const double direction = v >= 0.0 ? 1.0 : -1.0;
    if (d >= 1.0)
        return sign * direction;
    return sign * (std::fabs(v) - d) / (1.0 - d) * direction;
}

void Function_Gamepad_Init()
{
    BuiltinFunction_Register("gamepad_is_supported", F_GamepadIsSupported, 0, 1);
    BuiltinFunction_Register("gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 1);
    BuiltinFunction_Register("gamepad_is_connected", F_GamepadIsConnected, 1, 1);
    BuiltinFunction_Register("gamepad_button_count", F_GamepadButtonCount, 1, 1);
    BuiltinFunction_Register("gamepad_axis_count", F_GamepadAxisCount, 1, 1);
    BuiltinFunction_Register("gamepad_button_check", F_GamepadButtonCheck, 2, 1);
    BuiltinFunction_Register("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, 1);
    BuiltinFunction_Register("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, 1);
    BuiltinFunction_Register("gamepad_button_value", F_GamepadButtonValue, 2, 1);
    BuiltinFunction_Register("gamepad_axis_value", F_GamepadAxisValue, 2, 1);
}
