// The gamepad built-ins (see GamepadFunctions.h).
#include "platform/GamepadFunctions.h"

#include <string>

#include "console/Console.h"
#include "platform/Gamepad.h"
#include "platform/GamepadMapping.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Values below this are plain indices and pass through untranslated. It equals GAMEPAD_INVERTED,
// so a constant and an inverted axis index share this bit, and the translators tell them apart by
// range.
constexpr int kPadConstants = 0x8000;
constexpr int kFace1 = 32769;
constexpr int kPadRight = 32784;
constexpr int kAxisLH = 32785;
constexpr int kAxisLV = 32786;
constexpr int kAxisRH = 32787;
constexpr int kAxisRV = 32788;
const char kOutOfRange[] = "device index out of range";

// Keeps the missing-interface message to one per registration; GamepadFunctions_Register clears
// it.
bool s_xinputMessageWritten = false;

bool IsStandardSlot(int slot)
{
    // Negative slots count as standard too, which has no effect because Gamepad_Slot returns null
    // for them and the translated index is then not used.
    return slot < GAMEPAD_STANDARD_SLOTS;
}

// gp_face1 .. gp_padr as the standard pad's button bits.
int TranslateButton(int slot, int value)
{
    // Indexed by the distance from kFace1: 32769 becomes button 12 and 32784 becomes button 3.
    // Entries 6 and 7 give buttons 10 and 11, where StorePadState puts the triggers.
    static const int kStandard[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    if (value < kPadConstants)
        return value;
    const bool constant = value >= kFace1 && value <= kPadRight;
    // A value at or above 0x8000 that is no button constant reads button 0 on a standard slot.
    if (IsStandardSlot(slot))
        return constant ? kStandard[value - kFace1] : 0;
    // A mapped pool pad already stores its controls in constant order, so the distance is the
    // index: 32769 becomes button 0. Other values stay as they are.
    return constant ? value - kFace1 : value;
}

// The standard pad's vertical sticks read inverted, so up is negative on
// both kinds of slot.
int TranslateAxis(int slot, int value)
{
    if (value < kPadConstants)
        return value;
    // On slot 0, 32786 becomes 0x8001, and AxisValue strips the flag and negates axis 1. The left
    // horizontal constant and any other value from 0x8000 up fall to axis 0.
    if (IsStandardSlot(slot)) {
        switch (value) {
        case kAxisLV:
            return 1 | GAMEPAD_INVERTED;
        case kAxisRH:
            return 2;
        case kAxisRV:
            return 3 | GAMEPAD_INVERTED;
        default:
            return 0;
        }
    }
    // On a pool slot 32786 becomes plain axis 1. A value outside the four constants is kept, so
    // 0x8001 still reads axis 1 inverted.
    return value >= kAxisLH && value <= kAxisRV ? value - kAxisLH : value;
}

void CheckXInput()
{
    if (Gamepad_XInputLoaded() || s_xinputMessageWritten)
        return;
    s_xinputMessageWritten = true;
    DebugConsole->Output("!!!!! %s not found. Gamepad support disabled\n", "xinput1_3.dll");
}

// The pad of the first argument's slot after setting the result to 0; null
// for an invalid or missing slot.
CGamepad* PadArg(ScriptValue* result, int argCount, ScriptValue* args)
{
    // The result is set before the lookup so that callers can simply return when the pad is null
    // or arguments are missing. A missing slot argument becomes -1, which no slot has.
    Result_SetReal(result, 0);
    return Gamepad_Slot(GetArgInt32Or(argCount, args, 0, -1));
}

void F_GamepadIsSupported(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Reports the standard interface alone; generic controllers in the pool slots don't depend on
    // it.
    Result_SetReal(result, Gamepad_XInputLoaded() ? 1 : 0);
}

void F_GamepadGetDeviceCount(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // This is the size of the slot table, not the number of attached pads: 12 with the pool, 4
    // without it. Scripts have to test each slot for a connection.
    Result_SetReal(result, Gamepad_SlotCount());
}

void F_GamepadIsConnected(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const CGamepad* pad = PadArg(result, argCount, args);
    if (pad != nullptr)
        Result_SetReal(result, pad->IsConnected() ? 1 : 0);
}

void F_GamepadGetDescription(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Looks the slot up directly instead of through PadArg, because the result must be a text even
    // when the slot is invalid.
    const CGamepad* pad = Gamepad_Slot(GetArgInt32Or(argCount, args, 0, -1));
    SetStringValue(result, pad != nullptr ? pad->Description() : "");
}

void F_GamepadGetButtonThreshold(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const CGamepad* pad = PadArg(result, argCount, args);
    if (pad != nullptr)
        Result_SetReal(result, pad->threshold);
}

// Sets the level when it is within 0..1; otherwise reports the text.
void SetLevel(ScriptValue* result, int argCount, ScriptValue* args, float CGamepad::*field, const char* text)
{
    CGamepad* pad = PadArg(result, argCount, args);
    // The result is already 0 here and remains 0 whether the level is accepted or not.
    if (pad == nullptr || argCount < 2)
        return;
    const float level = GetArgFloat(args, 1);
    // Both ends are allowed, so a dead zone of exactly 1 can reach AxisValue, which handles it
    // separately. A rejected level leaves the old one in force.
    if (level < 0.0f || level > 1.0f) {
        ShowErrorMessage(text, false);
        return;
    }
    pad->*field = level;
}

void F_GamepadSetButtonThreshold(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetLevel(result, argCount, args, &CGamepad::threshold, "Button threshold is outside the accepted range");
}

void F_GamepadGetAxisDeadzone(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const CGamepad* pad = PadArg(result, argCount, args);
    if (pad != nullptr)
        Result_SetReal(result, pad->deadZone);
}

void F_GamepadSetAxisDeadzone(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetLevel(result, argCount, args, &CGamepad::deadZone, "Axis dead zone is outside the accepted range");
}

void F_GamepadButtonCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const CGamepad* pad = PadArg(result, argCount, args);
    // A pad that exists but is disconnected gives 0, as CGamepad hides its array sizes then.
    if (pad != nullptr)
        Result_SetReal(result, pad->ButtonCount());
}

void F_GamepadAxisCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const CGamepad* pad = PadArg(result, argCount, args);
    if (pad != nullptr)
        Result_SetReal(result, pad->AxisCount());
}

// The result is left as the caller preset it for an invalid slot.
void F_GamepadHatCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const CGamepad* pad = Gamepad_Slot(GetArgInt32Or(argCount, args, 0, -1));
    if (pad != nullptr)
        Result_SetReal(result, pad->HatCount());
}

// The standard-interface check, then the pad and its translated button (-1
// when the caller passed none).
const CGamepad* ButtonArgs(ScriptValue* result, int argCount, ScriptValue* args, int* button)
{
    // The check runs for every slot, so the message can appear even when the script asks about a
    // pool slot.
    CheckXInput();
    const CGamepad* pad = PadArg(result, argCount, args);
    *button = argCount >= 2 ? TranslateButton(GetArgInt32(args, 0), GetArgInt32(args, 1)) : -1;
    // The button is set even when the pad is null, so callers test just the pad. An index of -1 is
    // harmless: the button reads return false or 0 for negative values.
    return pad;
}

// The down, pressed and released checks.
template <bool (CGamepad::*Check)(int) const>
void F_GamepadButtonCheck(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // One body serves the three checks, with the CGamepad method chosen by the template argument
    // when the rows are built.
    int button;
    const CGamepad* pad = ButtonArgs(result, argCount, args, &button);
    if (pad != nullptr)
        Result_SetReal(result, (pad->*Check)(button) ? 1 : 0);
}

void F_GamepadButtonValue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    int button;
    const CGamepad* pad = ButtonArgs(result, argCount, args, &button);
    // The value is not compared with the threshold. On a standard slot, 32775 becomes button 10
    // and returns the left trigger's position from 0 to just under 1.
    if (pad != nullptr)
        Result_SetReal(result, pad->ButtonValue(button));
}

void F_GamepadAxisValue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CheckXInput();
    const CGamepad* pad = PadArg(result, argCount, args);
    // The slot goes into the translation because the same constant means different indices on the
    // two kinds of slot. The pad's dead zone is applied afterwards by AxisValue.
    if (pad != nullptr && argCount >= 2)
        Result_SetReal(result, pad->AxisValue(TranslateAxis(GetArgInt32(args, 0), GetArgInt32(args, 1))));
}

// The result is left as the caller preset it for an invalid slot.
void F_GamepadHatValue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CheckXInput();
    const CGamepad* pad = Gamepad_Slot(GetArgInt32Or(argCount, args, 0, -1));
    // A missing hat argument becomes -1, for which HatValue returns 0. Otherwise the result is a
    // direction mask, such as 3 for up and right.
    if (pad != nullptr)
        Result_SetReal(result, pad->HatValue(GetArgInt32Or(argCount, args, 1, -1)));
}

void F_GamepadSetVibration(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CheckXInput();
    CGamepad* pad = PadArg(result, argCount, args);
    // Nothing reaches the motors here. The levels are clamped and kept until the next Gamepad_Poll
    // passes them on, and they hold until the script sets others.
    if (pad != nullptr && argCount >= 3)
        pad->SetVibration(GetArgFloat(args, 1), GetArgFloat(args, 2));
}

void F_GamepadSetColour(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CheckXInput();
    const CGamepad* pad = PadArg(result, argCount, args);
    // The printed number keeps the low 24 bits and always has bit 24 set, so 0xFF appears as
    // 0x10000ff.
    if (pad != nullptr && argCount >= 2)
        DebugConsole->Output("setting pad color to 0x%x\n", (GetArgUInt32(args, 1) & 0xFFFFFFu) | 0x1000000u);
}

void F_GamepadGetGuid(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // There are three outcomes: the error text for a slot without a pad, "none" for a pad that was
    // never given a GUID, and otherwise the 32 digits, which remain after the mapping is removed.
    const CGamepad* pad = Gamepad_Slot(GetArgInt32Or(argCount, args, 0, -1));
    if (pad == nullptr)
        SetStringValue(result, kOutOfRange);
    else
        SetStringValue(result, pad->GuidText() != nullptr ? pad->GuidText() : "none");
}

void F_GamepadGetMapping(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const CGamepad* pad = Gamepad_Slot(GetArgInt32Or(argCount, args, 0, -1));
    // The missing pad must be ruled out before its mapping is read. The text from
    // GamepadMapping_ToText is a separate allocation, handed on to the result here, whereas
    // F_GamepadGetHardwareMappings frees its texts itself.
    if (pad == nullptr)
        SetStringValue(result, kOutOfRange);
    else if (pad->Mapping() == nullptr)
        SetStringValue(result, "no mapping");
    else
        Result_TakeText(result, GamepadMapping_ToText(pad->Mapping()));
}

void F_GamepadRemoveMapping(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CGamepad* pad = PadArg(result, argCount, args);
    // A generic controller reads in its raw layout from the next poll on. A database record stays
    // in the database.
    if (pad != nullptr)
        pad->RemoveMapping();
}

void F_GamepadTestMapping(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CGamepad* pad = PadArg(result, argCount, args);
    if (pad == nullptr || argCount < 2)
        return;
    const char* line = GetArgString(args, 1);
    // The pad drops its present mapping before the line is parsed, so a bad line leaves it with
    // none rather than the old one. A null text just removes the mapping.
    if (line != nullptr)
        pad->SetTestMapping(line);
    else
        pad->RemoveMapping();
}

void F_GamepadAddHardwareMappingFromString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 1)
        return;
    const char* line = GetArgString(args, 0);
    GamepadMapping* mapping = line != nullptr ? GamepadMapping_ParseLine(line) : nullptr;
    // A null text and an unreadable line share this path; the message substitutes a printable text
    // because %s must not be given null.
    if (mapping == nullptr) {
        ReleaseConsole->Output("Unable to parse mapping string - %s\n", line != nullptr ? line : "");
        return;
    }
    // The record is not deleted here because the database takes it over. Pads look up their record
    // when they are handed to a controller, so one already in use is not switched by this call.
    GamepadMapping_Enter(mapping);
}

void F_GamepadAddHardwareMappingFromFile(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    // The 0 set above stands when no file name is given; otherwise the result is whatever the
    // loader reports.
    if (name != nullptr)
        Result_SetReal(result, GamepadMapping_AddFromFile(name));
}

void F_GamepadGetHardwareMappings(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    std::string text;
    for (const GamepadMapping* mapping = GamepadMapping_Head(); mapping != nullptr; mapping = mapping->next) {
        // Each text is a separate allocation that has to be freed with MemFree once it has been
        // appended. Every record ends with a line break, including the last.
        char* line = GamepadMapping_ToText(mapping);
        text += line;
        text += "\n";
        MemFree(line);
    }
    SetStringValue(result, text.c_str());
}

}  // namespace

void GamepadFunctions_Register()
{
    // Both spellings of the colour function share one handler, and the three button checks are
    // instances of one template.
    static const BuiltinRow kRows[] = {
        {"gamepad_is_supported", F_GamepadIsSupported, 0, 1},
        {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 1},
        {"gamepad_is_connected", F_GamepadIsConnected, 1, 1},
        {"gamepad_get_description", F_GamepadGetDescription, 1, 1},
        {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, 1},
        {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, 1},
        {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, 1},
        {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, 1},
        {"gamepad_button_count", F_GamepadButtonCount, 1, 1},
        {"gamepad_axis_count", F_GamepadAxisCount, 1, 1},
        {"gamepad_hat_count", F_GamepadHatCount, 1, 1},
        {"gamepad_button_check", F_GamepadButtonCheck<&CGamepad::ButtonDown>, 2, 1},
        {"gamepad_button_check_pressed", F_GamepadButtonCheck<&CGamepad::ButtonPressed>, 2, 1},
        {"gamepad_button_check_released", F_GamepadButtonCheck<&CGamepad::ButtonReleased>, 2, 1},
        {"gamepad_button_value", F_GamepadButtonValue, 2, 1},
        {"gamepad_axis_value", F_GamepadAxisValue, 2, 1},
        {"gamepad_hat_value", F_GamepadHatValue, 2, 1},
        {"gamepad_set_vibration", F_GamepadSetVibration, 3, 1},
        {"gamepad_set_color", F_GamepadSetColour, 2, 1},
        {"gamepad_set_colour", F_GamepadSetColour, 2, 1},
        {"gamepad_get_guid", F_GamepadGetGuid, 1, 1},
        {"gamepad_get_mapping", F_GamepadGetMapping, 1, 1},
        {"gamepad_remove_mapping", F_GamepadRemoveMapping, 1, 1},
        {"gamepad_test_mapping", F_GamepadTestMapping, 2, 1},
        {"gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, 1},
        {"gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, 1},
        {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
    s_xinputMessageWritten = false;
    // The default records have to be in the database before Gamepad_Init hands out pads, since
    // GivePad looks up each controller's record at that moment.
    GamepadMapping_LoadDefaults();
    // The outcome is not tested here. Gamepad_XInputLoaded keeps it, and CheckXInput reports a
    // failure the first time a script uses a function that calls it.
    Gamepad_LoadXInput();
}
