// The legacy joysticks (see Joystick.h).
#include "platform/Joystick.h"

#include "host/HostLegacyJoystick.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/ListedWalk.h"
#include "instance/ObjectLists.h"
#include "platform/CommandLine.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptString.h"

namespace {

// Polls two joysticks through a replaceable host table, raises their direction and button events
// for the objects that listen, and answers the joystick_* built-ins. Each step HandleJoystick
// passes a chain of gates: the command-line switch, the one-time check for listeners, then the
// presence bits; RaiseEvents runs for each joystick that is left. The gates keep their state in
// s_used, s_checked and s_presence, which Joystick_Reset puts back so that a new run checks its
// own objects. The built-ins go round these gates and read the device on each call.
constexpr uint32_t kRecheck = 0x10000;
// Both limits are compared strictly, so 20000 and 44000 themselves still count as centred.
constexpr uint32_t kLow = 20000;
constexpr uint32_t kHigh = 44000;
constexpr int32_t kEventMouse = 6;
// The first direction subtype and the subtype before button 1, per joystick.
constexpr int32_t kDirectionBase[2] = {16, 31};
// Buttons count from 1, so button 8 is 20 + 8 = 28 on the first joystick and 35 + 8 = 43 on the
// second.
constexpr int32_t kButtonBase[2] = {20, 35};

const HostLegacyJoystickApi* s_joystickHost = nullptr;
// Bits 0 and 1 tell which joystick is present. kRecheck lies above them as a request to read the
// devices again, and starting with it set makes the first step that needs presence do so.
uint32_t s_presence = kRecheck;
bool s_checked = false;
bool s_used = false;

const HostLegacyJoystickApi* Host()
{
    // Chosen on each call, so a table given to Joystick_SetHost takes effect with the next read.
    return s_joystickHost != nullptr ? s_joystickHost : HostLegacyJoystick_Sdl();
}

int SystemId(int number)
{
    return number == 2 ? 1 : 0;
}

bool AnyJoystickEvent()
{
    // Adds up the object counts of 24 lists: 16..19 and 21..28 for the first joystick, 31..34 and
    // 36..43 for the second.
    int32_t sum = 0;
    for (int j = 0; j < 2; ++j) {
        for (int32_t s = kDirectionBase[j]; s < kDirectionBase[j] + 4; ++s) {
            int32_t count = 0;
            ObjectLists_Get(kEventMouse, s, &count);
            sum += count;
        }
        for (int32_t s = kButtonBase[j] + 1; s <= kButtonBase[j] + 8; ++s) {
            int32_t count = 0;
            ObjectLists_Get(kEventMouse, s, &count);
            sum += count;
        }
    }
    return sum > 0;
}

void GlobalPass(int32_t subtype)
{
    // Each pass takes its own EventCounter value, so two passes in one step get different numbers.
    // The instance is both self and other of its event.
    ListedWalk(kEventMouse, subtype, EventCounter++,
               [subtype](CInstance* instance) { PerformInstanceEvent(instance, instance, kEventMouse, subtype); });
}

void RaiseEvents(int id)
{
    HostLegacyJoystickPosition position;
    // A failed read raises nothing in this step but leaves the presence bit as it is;
    // Joystick_CheckPresence is what clears it.
    if (!Host()->read(id, &position))
        return;
    const int32_t base = kDirectionBase[id];
    // The axes are tested independently, so a diagonal raises two events: x 10000 with y 60000 on
    // the first joystick gives subtypes 16 and 19.
    if (position.x < kLow)
        GlobalPass(base);
    if (position.x > kHigh)
        GlobalPass(base + 1);
    if (position.y < kLow)
        GlobalPass(base + 2);
    if (position.y > kHigh)
        GlobalPass(base + 3);
    // Button k is bit k - 1. The event comes on every step while the button is held, not just on
    // the press.
    for (int k = 1; k <= 8; ++k) {
        if ((position.buttons & (1u << (k - 1))) != 0)
            GlobalPass(kButtonBase[id] + k);
    }
}

// Reads the joystick of the script's first argument; false without one.
bool ReadArg(int argCount, ScriptValue* args, HostLegacyJoystickPosition* out)
{
    return argCount >= 1 && Host()->read(SystemId(GetArgInt32(args, 0)), out);
}

bool CapsArg(int argCount, ScriptValue* args, HostLegacyJoystickCaps* out)
{
    *out = HostLegacyJoystickCaps();
    return argCount >= 1 && Host()->caps(SystemId(GetArgInt32(args, 0)), out);
}

void F_JoystickExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickPosition position;
    Result_SetReal(result, ReadArg(argCount, args, &position) ? 1.0 : 0.0);
}

void F_JoystickDirection(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, Joystick_Direction(GetArgInt32Or(argCount, args, 0, 1)));
}

void F_JoystickName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickCaps caps;
    // The name is copied because caps is a local that ends with this call.
    Result_TakeText(result, VM_StrDup(CapsArg(argCount, args, &caps) ? caps.productName : ""));
}

void F_JoystickAxes(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickCaps caps;
    Result_SetReal(result, CapsArg(argCount, args, &caps) ? caps.axes : 0);
}

void F_JoystickButtons(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickCaps caps;
    Result_SetReal(result, CapsArg(argCount, args, &caps) ? caps.buttons : 0);
}

// Any capability flag counts, as the system's flag word did.
void F_JoystickHasPov(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickCaps caps;
    Result_SetReal(result, CapsArg(argCount, args, &caps) && caps.flags != 0 ? 1.0 : 0.0);
}

void F_JoystickCheckButton(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickPosition position;
    if (argCount < 2 || !ReadArg(argCount, args, &position)) {
        Result_SetReal(result, 0);
        return;
    }
    const int32_t n = GetArgInt32(args, 1);
    // The range test has to come before the shift: a shift by a negative count or by 32 and more
    // is undefined.
    const bool down = n >= 1 && n <= 32 && (position.buttons & (1u << (n - 1))) != 0;
    Result_SetReal(result, down ? 1.0 : 0.0);
}

// An axis as -1..1: position / 32767 - 1 in single precision.
template <uint32_t HostLegacyJoystickPosition::*axis>
void F_JoystickPos(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickPosition position;
    if (!ReadArg(argCount, args, &position)) {
        Result_SetReal(result, 0);
        return;
    }
    // 0 gives -1, 32767 gives 0, and 65535 gives about 1.00003, a little over 1.
    Result_SetReal(result, static_cast<float>(position.*axis) / 32767.0f - 1.0f);
}

void F_JoystickPov(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    HostLegacyJoystickPosition position;
    float degrees = -1.0f;
    if (ReadArg(argCount, args, &position)) {
        // The value is in hundredths of a degree, so 9000 gives 90. Anything above 36000, such as
        // 65535, becomes -1, the same answer as without a joystick.
        degrees = static_cast<float>(position.pov) / 100.0f;
        if (degrees > 360.0f)
            degrees = -1.0f;
    }
    Result_SetReal(result, degrees);
}

}  // namespace

void Joystick_SetHost(const HostLegacyJoystickApi* host)
{
    s_joystickHost = host;
}

void Joystick_Reset()
{
    // Assigning the flag alone also drops the presence bits of the last run.
    s_presence = kRecheck;
    s_checked = false;
    s_used = false;
}

void HandleJoystick()
{
    if (CommandLine.noDirectInput)
        return;
    if (!s_checked) {
        s_used = AnyJoystickEvent();
        s_checked = true;
    }
    if (!s_used)
        return;
    if ((s_presence & kRecheck) != 0) {
        // Cleared first so that the request is served once; the check below changes only bits 0
        // and 1.
        s_presence &= ~kRecheck;
        Joystick_CheckPresence();
    }
    if ((s_presence & 3u) == 0)
        return;
    for (int id = 0; id < 2; ++id) {
        if ((s_presence & (1u << id)) != 0)
            RaiseEvents(id);
    }
}

void Joystick_CheckPresence()
{
    // Before the first step s_used is still false, so an early call does nothing and the presence
    // waits for the kRecheck request.
    if (!s_used)
        return;
    for (int id = 0; id < 2; ++id) {
        HostLegacyJoystickPosition position;
        if (Host()->read(id, &position))
            s_presence |= 1u << id;
        else
            s_presence &= ~(1u << id);
    }
}

int Joystick_Direction(int number)
{
    HostLegacyJoystickPosition position;
    if (!Host()->read(SystemId(number), &position))
        return 101;
    // Row 0 is up and column 0 is left; the code is 96 plus the keypad digit. With y 10000 and x
    // 50000 that is row 0, column 2: 105, keypad 9.
    const int row = position.y < kLow ? 0 : position.y > kHigh ? 2 : 1;
    const int column = position.x < kLow ? 0 : position.x > kHigh ? 2 : 1;
    static const int kKeypad[3][3] = {{103, 104, 105}, {100, 101, 102}, {97, 98, 99}};
    return kKeypad[row][column];
}

void Joystick_RegisterFunctions()
{
    static const BuiltinRow kRows[] = {
        {"joystick_exists", F_JoystickExists, 1, 0},
        {"joystick_direction", F_JoystickDirection, 1, 0},
        {"joystick_name", F_JoystickName, 1, 0},
        {"joystick_axes", F_JoystickAxes, 1, 0},
        {"joystick_buttons", F_JoystickButtons, 1, 0},
        {"joystick_has_pov", F_JoystickHasPov, 1, 0},
        {"joystick_check_button", F_JoystickCheckButton, 2, 0},
        {"joystick_xpos", F_JoystickPos<&HostLegacyJoystickPosition::x>, 1, 0},
        {"joystick_ypos", F_JoystickPos<&HostLegacyJoystickPosition::y>, 1, 0},
        {"joystick_zpos", F_JoystickPos<&HostLegacyJoystickPosition::z>, 1, 0},
        {"joystick_rpos", F_JoystickPos<&HostLegacyJoystickPosition::r>, 1, 0},
        {"joystick_upos", F_JoystickPos<&HostLegacyJoystickPosition::u>, 1, 0},
        {"joystick_vpos", F_JoystickPos<&HostLegacyJoystickPosition::v>, 1, 0},
        {"joystick_pov", F_JoystickPov, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
