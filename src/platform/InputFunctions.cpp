// The interaction and device-mouse built-ins and the input variables (see
// InputFunctions.h).
#include "platform/InputFunctions.h"

#include "host/HostInput.h"
#include "host/HostSignal.h"
#include "instance/GlobalVariables.h"
#include "instance/VariableConversions.h"
#include "platform/IO.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "platform/WindowMapping.h"
#include "vm/BuiltinApi.h"
#include "vm/MainLoop.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

namespace {

// Gives scripts their keyboard, mouse and device-mouse functions and the input variables, as rows
// of names and handlers that three registration calls pass on. A handler that takes arguments
// returns early, with its result untouched, when too few are passed; otherwise it converts them
// and calls the IO_ functions. The checks read the step's snapshot, while faked keys enter the
// pending layer and show only after a later IO_Update. Clearing and waiting handlers pump the
// window messages themselves, because the pending layer changes only as messages arrive.
constexpr int64_t kWaitStep = 50000;  // microseconds between looks

using Check = bool (*)(int key);
using MouseButtonCheck = bool (*)(int button, int device);

// The check is a template parameter, so each instantiation is a plain function with the signature
// the registration rows need, and the three keyboard checks share one body.
template <Check check>
void F_KeyboardCheck(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, check(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// Asks for the key's state at this moment instead of reading the snapshot, so two calls within one
// step can differ, and the answer can disagree with keyboard_check.
void F_KeyboardCheckDirect(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, IO_SystemKeyHeld(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_KeyboardClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int key = GetArgInt32(args, 0);
    // Pumping first brings key messages that are still queued into the pending layer, where the
    // clear then wipes them. In the other order a queued key-down would arrive after the clear and
    // set the key again at the next step.
    Window_Pump();
    IO_ClearKey(key);
}

void F_KeyboardSetMap(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    IO_SetKeyMap(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

void F_KeyboardGetMap(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, IO_GetKeyMap(GetArgInt32(args, 0)));
}

void F_KeyboardUnsetMap(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    IO_ResetKeyMap();
}

// Without a way to make the system type, a faked key goes straight into the
// pending input, as the key's message would.
void F_KeyboardKeyPress(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The key goes through the key map like a real one, and a code outside 0 to 255 after mapping
    // is ignored. In live play the snapshot shows it after the next IO_Update, not to the rest of
    // this step.
    IO_OnKeyDown(GetArgInt32(args, 0), 0, false);
}

void F_KeyboardKeyRelease(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    IO_OnKeyUp(GetArgInt32(args, 0), 0);
}

void F_KeyboardGetNumlock(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, HostInput_GetNumLock() ? 1.0 : 0.0);
}

void F_KeyboardSetNumlock(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const bool on = GetArgBool(args, 0);
    // The host is asked to change the state only when it differs from the wanted one, so repeated
    // calls with the same value do nothing.
    if (HostInput_GetNumLock() != on)
        HostInput_SetNumLock(on);
}

// Waits pump the messages; a quit message (the window closed) or an end
// signal ends the wait too, so a game that waits can still be closed.
void F_KeyboardWait(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Both layers forget the last key, so one from before the call cannot end the wait. Held and
    // pressed flags stay as they are.
    IO_Input.lastKey = 0;
    IO_Pending.lastKey = 0;
    Window_Pump();
    // The loop watches the pending layer because IO_Update does not run inside it, so the snapshot
    // would never show the new key. A key message already queued is taken by the pump above and
    // ends the wait at once. With 50000 microseconds between looks, the queue is checked at most
    // about 20 times a second.
    while (IO_Pending.lastKey == 0 && !QuitReceived && HostSignal_Received() == 0) {
        Timing_Wait(kWaitStep);
        Window_Pump();
    }
}

// Shared by names that scripts may call but that have no effect here. The result stays as the
// caller prepared it.
void F_InputNothing(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}

// The single-argument mouse functions always ask about device 0; F_DeviceMouseCheck is the form
// that takes a device.
template <MouseButtonCheck check>
void F_MouseCheck(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, check(GetArgInt32(args, 0), 0) ? 1.0 : 0.0);
}

void F_MouseClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int button = GetArgInt32(args, 0);
    Window_Pump();
    // -1 stands for all the buttons, as it does in the checks. Any other value goes on unchanged,
    // and since IO_ClearMouseButton accepts only 1 to 3, a 0 clears nothing.
    if (button == -1) {
        for (int b = 1; b <= IO_MOUSE_BUTTONS; ++b)
            IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}

void F_MouseWheelUp(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, IO_WheelUp(0) ? 1.0 : 0.0);
}

void F_MouseWheelDown(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, IO_WheelDown(0) ? 1.0 : 0.0);
}

void F_MouseWait(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    IO_Input.lastButton[0] = 0;
    IO_Pending.lastButton = 0;
    Window_Pump();
    // Works like the loop in F_KeyboardWait, on the pending last button of the mouse.
    while (IO_Pending.lastButton == 0 && !QuitReceived && HostSignal_Received() == 0) {
        Timing_Wait(kWaitStep);
        Window_Pump();
    }
}

void F_IoClear(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // The pump comes first for the same reason as in F_KeyboardClear: queued input has to arrive
    // before it can be wiped.
    Window_Pump();
    IO_Clear();
}

void F_IoHandle(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Only the pending layer is brought up to date. The flags that the checks read stay those of
    // the current step until IO_Update merges them.
    Window_Pump();
}

// Stored for the game; nothing on this platform reads it.
bool s_doubleClickEnabled = false;

void F_DeviceMouseDbclickEnable(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    s_doubleClickEnabled = GetArgBool(args, 0);
}

template <MouseButtonCheck check>
void F_DeviceMouseCheck(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // Scripts pass the device first, but the checks take the button first, so the two are swapped
    // on the way: script arguments (0, 2) become check(2, 0), the right button of the mouse.
    const int device = GetArgInt32(args, 0);
    const int button = GetArgInt32(args, 1);
    Result_SetReal(result, check(button, device) ? 1.0 : 0.0);
}

void F_DeviceMouseX(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The position is in room coordinates, unlike IO_GetRawMouseX, which gives window client
    // coordinates.
    Result_SetReal(result, Window_GetMouseRoomX(GetArgInt32(args, 0)));
}

void F_DeviceMouseY(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Window_GetMouseRoomY(GetArgInt32(args, 0)));
}

}  // namespace

void InputFunctions_RegisterInteraction(bool version2)
{
    static const BuiltinRow kKeyboard[] = {
        {"keyboard_check", F_KeyboardCheck<IO_KeyCheck>, 1, 0},
        {"keyboard_check_pressed", F_KeyboardCheck<IO_KeyCheckPressed>, 1, 0},
        {"keyboard_check_released", F_KeyboardCheck<IO_KeyCheckReleased>, 1, 0},
        {"keyboard_check_direct", F_KeyboardCheckDirect, 1, 0},
        {"keyboard_clear", F_KeyboardClear, 1, 0},
        {"keyboard_set_map", F_KeyboardSetMap, 2, 0},
        {"keyboard_get_map", F_KeyboardGetMap, 1, 0},
        {"keyboard_unset_map", F_KeyboardUnsetMap, 0, 0},
        {"keyboard_key_press", F_KeyboardKeyPress, 1, 0},
        {"keyboard_key_release", F_KeyboardKeyRelease, 1, 0},
        {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, 0},
        {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, 0},
        {"keyboard_wait", F_KeyboardWait, 0, 0},
    };
    BuiltinFunction_RegisterRows(kKeyboard);
    // The on-screen keyboard names exist only for the version-2 runtime; the legacy runtime does
    // not get them from here.
    if (version2) {
        static const BuiltinRow kVirtualKeyboard[] = {
            {"keyboard_virtual_show", F_InputNothing, 4, 0},
            {"keyboard_virtual_hide", F_InputNothing, 0, 0},
            {"keyboard_virtual_status", F_InputNothing, 0, 0},
            {"keyboard_virtual_height", F_InputNothing, 0, 0},
        };
        BuiltinFunction_RegisterRows(kVirtualKeyboard);
    }
    static const BuiltinRow kMouse[] = {
        {"mouse_check_button", F_MouseCheck<IO_ButtonCheck>, 1, 0},
        {"mouse_check_button_pressed", F_MouseCheck<IO_ButtonCheckPressed>, 1, 0},
        {"mouse_check_button_released", F_MouseCheck<IO_ButtonCheckReleased>, 1, 0},
        {"mouse_clear", F_MouseClear, 1, 0},
        {"mouse_wheel_up", F_MouseWheelUp, 0, 0},
        {"mouse_wheel_down", F_MouseWheelDown, 0, 0},
        {"mouse_wait", F_MouseWait, 0, 0},
        {"io_clear", F_IoClear, 0, 0},
        {"io_handle", F_IoHandle, 0, 0},
        {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, 0},
        {"browser_input_capture", F_InputNothing, 1, 0},
        {"gpio_set", F_InputNothing, 2, 0},
        {"gpio_clear", F_InputNothing, 1, 0},
        {"gpio_get", F_InputNothing, 1, 0},
        {"gpio_set_mode", F_InputNothing, 2, 0},
        {"F_GPIO_Set_Function", F_InputNothing, 2, 0},
    };
    BuiltinFunction_RegisterRows(kMouse);
}

void InputFunctions_RegisterDeviceMouse()
{
    // Each check under its name and its maker-services alias.
    static const BuiltinRow kRows[] = {
        {"device_mouse_check_button", F_DeviceMouseCheck<IO_ButtonCheck>, 2, 0},
        {"Nimbo_MouseCheckButton", F_DeviceMouseCheck<IO_ButtonCheck>, 2, 0},
        {"device_mouse_check_button_pressed", F_DeviceMouseCheck<IO_ButtonCheckPressed>, 2, 0},
        {"Nimbo_MouseCheckButtonPressed", F_DeviceMouseCheck<IO_ButtonCheckPressed>, 2, 0},
        {"device_mouse_check_button_released", F_DeviceMouseCheck<IO_ButtonCheckReleased>, 2, 0},
        {"Nimbo_MouseCheckButtonReleased", F_DeviceMouseCheck<IO_ButtonCheckReleased>, 2, 0},
        {"device_mouse_x", F_DeviceMouseX, 1, 0},
        {"Nimbo_MouseX", F_DeviceMouseX, 1, 0},
        {"device_mouse_y", F_DeviceMouseY, 1, 0},
        {"Nimbo_MouseY", F_DeviceMouseY, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

// ---- The input variables: mouse device 0 and the keyboard

bool VarGet_MouseX(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, static_cast<double>(Window_GetMouseRoomX(0)));
    return true;
}
bool VarGet_MouseY(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, static_cast<double>(Window_GetMouseRoomY(0)));
    return true;
}
bool VarGet_MouseButton(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, IO_GetMouseButton(0));
    return true;
}
bool VarSet_MouseButton(CInstance*, int32_t, const ScriptValue* value)
{
    // The value is rounded to a whole number first. IO_SetMouseButton ignores anything outside 1
    // to 3, so assigning 0 does not reset the variable; mouse_clear or io_clear does that.
    IO_SetMouseButton(Var_Round(Var_Number(value)), 0);
    return true;
}
bool VarGet_MouseLastbutton(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, IO_GetMouseLastButton(0));
    return true;
}
bool VarSet_MouseLastbutton(CInstance*, int32_t, const ScriptValue* value)
{
    IO_SetMouseLastButton(Var_Round(Var_Number(value)), 0);
    return true;
}
bool VarGet_KeyboardKey(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, IO_GetKeyboardKey());
    return true;
}
bool VarSet_KeyboardKey(CInstance*, int32_t, const ScriptValue* value)
{
    // Unlike the mouse button, 0 is accepted here and means that no key is held. Values outside 0
    // to 255 change nothing.
    IO_SetKeyboardKey(Var_Round(Var_Number(value)));
    return true;
}
bool VarGet_KeyboardLastkey(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, IO_GetLastKey());
    return true;
}
bool VarSet_KeyboardLastkey(CInstance*, int32_t, const ScriptValue* value)
{
    // Writes both layers, so the merge of the next step does not bring the old key back. It also
    // sets the pending current key to 0.
    IO_SetLastKey(Var_Round(Var_Number(value)));
    return true;
}
// The last character as UTF-8 text of its 16-bit code (empty: none).
bool VarGet_KeyboardLastchar(CInstance*, int32_t, ScriptValue* out)
{
    // The character is stored as a signed 16-bit value, so codes from 0x8000 up come back
    // negative; the cast restores them. Three bytes are the longest encoding of a 16-bit code,
    // which leaves the fourth as terminator.
    const auto code = static_cast<uint16_t>(IO_GetLastChar());
    char text[4] = {};
    if (code >= 0x800) {
        // The code is split into groups of 4, 6 and 6 bits: 0x20AC gives E2 82 AC.
        text[0] = static_cast<char>(0xE0 | (code >> 12));
        text[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code >= 0x80) {
        // Here the groups are 5 and 6 bits: 0xE9 gives C3 A9.
        text[0] = static_cast<char>(0xC0 | (code >> 6));
        text[1] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text[0] = static_cast<char>(code);
    }
    Var_ReturnText(out, text);
    return true;
}
// Only a text's first byte is taken; any other kind changes nothing.
bool VarSet_KeyboardLastchar(CInstance*, int32_t, const ScriptValue* value)
{
    const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
    if (text != nullptr)
        IO_SetLastChar(static_cast<uint8_t>(text[0]));
    return true;
}
bool VarGet_KeyboardString(CInstance*, int32_t, ScriptValue* out)
{
    // The text lies in a buffer that the next IO_GetKeyboardString call overwrites, so it is
    // handed to the result at once and no pointer to it is kept here.
    const char* text = IO_GetKeyboardString();
    Var_ReturnText(out, text != nullptr ? text : "");
    return true;
}
bool VarSet_KeyboardString(CInstance*, int32_t, const ScriptValue* value)
{
    // A value that is not a string is passed as null and empties the typed string in both layers;
    // a number is not turned into text. Strings are cut at 1024 UTF-16 units.
    IO_SetKeyboardString(value->Kind() == KIND_STRING ? StringValueText(value) : nullptr);
    return true;
}

void InputFunctions_RegisterVariables()
{
    // A row without a setter has null in its place, as the mouse position does: scripts can read
    // mouse_x and mouse_y, but there is no handler to write them.
    static const BuiltinVariableRow kRows[] = {
        {"mouse_x", VarGet_MouseX, nullptr},
        {"mouse_y", VarGet_MouseY, nullptr},
        {"mouse_button", VarGet_MouseButton, VarSet_MouseButton},
        {"mouse_lastbutton", VarGet_MouseLastbutton, VarSet_MouseLastbutton},
        {"keyboard_key", VarGet_KeyboardKey, VarSet_KeyboardKey},
        {"keyboard_lastkey", VarGet_KeyboardLastkey, VarSet_KeyboardLastkey},
        {"keyboard_lastchar", VarGet_KeyboardLastchar, VarSet_KeyboardLastchar},
        {"keyboard_string", VarGet_KeyboardString, VarSet_KeyboardString},
    };
    BuiltinVariable_RegisterRows(kRows);
}
