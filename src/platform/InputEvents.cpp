// The keyboard and mouse passes (see InputEvents.h).
#include "platform/InputEvents.h"

#include "data/Header.h"
#include "console/Console.h"
#include "instance/CollisionTests.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/Instance.h"
#include "instance/ListedWalk.h"
#include "instance/ObjectLists.h"
#include "platform/IO.h"
#include "platform/WindowOps.h"
#include "platform/WindowMapping.h"
#include "vm/GameObject.h"

namespace {

// Turns the step's input snapshot into keyboard and mouse events on the instances listed for them.
// The two passes read the IO_ flags and start a ListedWalk for each event subtype; a mouse walk is
// either global or narrowed by ContainsPoint to the instances under the mouse. The walks take
// their stamps from the shared EventCounter, and only the two testing walks of EnterAndLeave share
// one. IO_Update must have run first, or the flags still describe the previous step.
enum : int {
    MOUSE_LEFT_BUTTON = 0,
    MOUSE_NO_BUTTON = 3,
    MOUSE_LEFT_PRESS = 4,
    MOUSE_LEFT_RELEASE = 7,
    MOUSE_ENTER = 10,
    MOUSE_LEAVE = 11,
    MOUSE_GLOBAL_PRESS = 12,
    MOUSE_GLOBAL_RELEASE = 13,
    MOUSE_GLOBAL_LEFT_BUTTON = 50,
    MOUSE_GLOBAL_LEFT_PRESS = 53,
    MOUSE_GLOBAL_LEFT_RELEASE = 56,
    MOUSE_WHEEL_UP = 60,
    MOUSE_WHEEL_DOWN = 61,
};

constexpr uint16_t kInside = 1;
constexpr uint16_t kOutside = 2;

bool (*s_pointTest)(CInstance* instance, float x, float y) = nullptr;

// The instance's shape: its box, then its mask where the sprite has precise
// masks.
bool ContainsPoint(CInstance* instance, float x, float y)
{
    // A destroyed instance contains no point, whichever test is installed.
    if ((instance->m_instanceFlags & INSTANCE_DESTROYED) != 0)
        return false;
    return s_pointTest != nullptr ? s_pointTest(instance, x, y) : CollisionTests_Point(instance, x, y, true);
}

void Pass(int32_t type, int32_t subtype)
{
    ListedWalk(type, subtype, EventCounter++,
               [type, subtype](CInstance* instance) { PerformInstanceEvent(instance, instance, type, subtype); });
}

// The point is tested as the walk reaches each instance, so a move made by an earlier instance's
// event counts for the later ones.
void PositionalPass(int32_t subtype, float x, float y)
{
    ListedWalk(EV_MOUSE, subtype, EventCounter++, [subtype, x, y](CInstance* instance) {
        if (ContainsPoint(instance, x, y))
            PerformInstanceEvent(instance, instance, EV_MOUSE, subtype);
    });
}

void HeldButtons(float x, float y)
{
    bool some = false;
    for (int b = 1; b <= IO_MOUSE_BUTTONS; ++b) {
        if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0))
            continue;
        some = true;
        // Buttons count from 1 and subtypes from the left button, so the right button (2) gives 0
        // + 2 - 1 = 1 here and 51 for the global event.
        PositionalPass(MOUSE_LEFT_BUTTON + b - 1, x, y);
        Pass(EV_MOUSE, MOUSE_GLOBAL_LEFT_BUTTON + b - 1);
    }
    if (!some)
        PositionalPass(MOUSE_NO_BUTTON, x, y);
}

// Both lists are tested before the first enter or leave event runs, so event code cannot disturb a
// test still to come.
void EnterAndLeave(float x, float y)
{
    const uint64_t stamp = EventCounter++;
    auto test = [stamp, x, y](CInstance* instance) {
        if (instance->m_creationStamp >= stamp)
            return;
        const uint16_t now = ContainsPoint(instance, x, y) ? kInside : kOutside;
        // The low two bits hold the present side, the next two what changed. From outside (2) to
        // inside (1): (2 ^ 1) << 2 is 12, plus 1 is 13, so 0x4 and 0x1 are set and enter is
        // raised. The way back gives 14 and raises leave; staying inside gives 1 and raises
        // neither.
        instance->m_mouseOver = static_cast<uint16_t>((((instance->m_mouseOver & 3) ^ now) << 2) + now);
        // Marks the instance as tested in this pass, so one listed under
        // both events is tested once.
        instance->m_creationStamp = stamp;
    };
    ListedWalk(EV_MOUSE, MOUSE_ENTER, stamp, test);
    ListedWalk(EV_MOUSE, MOUSE_LEAVE, stamp, test);
    ListedWalk(EV_MOUSE, MOUSE_ENTER, EventCounter++, [](CInstance* instance) {
        if ((instance->m_mouseOver & 0x4) != 0 && (instance->m_mouseOver & 0x1) != 0)
            PerformInstanceEvent(instance, instance, EV_MOUSE, MOUSE_ENTER);
    });
    ListedWalk(EV_MOUSE, MOUSE_LEAVE, EventCounter++, [](CInstance* instance) {
        if ((instance->m_mouseOver & 0x8) != 0 && (instance->m_mouseOver & 0x2) != 0)
            PerformInstanceEvent(instance, instance, EV_MOUSE, MOUSE_LEAVE);
    });
}

}  // namespace

void Input_HandleKeyboard()
{
    bool someDown = false;
    bool somePressed = false;
    bool someReleased = false;
    for (int k = 8; k < IO_KEY_COUNT; ++k) {
        // Both flags are read before the events run, so a keyboard event that clears the key does
        // not stop its key-press event.
        const bool down = IO_KeyDown(k);
        const bool pressed = IO_KeyPressed(k);
        if (down || pressed) {
            someDown = true;
            Pass(EV_KEYBOARD, k);
            if (pressed) {
                somePressed = true;
                Pass(EV_KEYPRESS, k);
            }
        }
        if (IO_KeyReleased(k)) {
            someReleased = true;
            Pass(EV_KEYRELEASE, k);
        }
    }
    // The loop starts at key 8, which leaves subtypes 0 and 1 free to mean no key and any key.
    Pass(EV_KEYBOARD, someDown ? 1 : 0);
    Pass(EV_KEYPRESS, somePressed ? 1 : 0);
    Pass(EV_KEYRELEASE, someReleased ? 1 : 0);
}

void Input_HandleMouse()
{
    if (!Window_GetVisible())
        return;
    // The room position is read once, so the positional passes below all test the same point even
    // if an event moves the view.
    const auto x = static_cast<float>(Window_GetMouseRoomX(0));
    const auto y = static_cast<float>(Window_GetMouseRoomY(0));
    if (!g_IsVersion2Runtime)
        HeldButtons(x, y);
    for (int b = 1; b <= IO_MOUSE_BUTTONS; ++b) {
        if (!IO_ButtonPressed(b, 0))
            continue;
        PositionalPass(MOUSE_LEFT_PRESS + b - 1, x, y);
        Pass(EV_MOUSE, MOUSE_GLOBAL_PRESS);
        Pass(EV_MOUSE, MOUSE_GLOBAL_LEFT_PRESS + b - 1);
    }
    if (g_IsVersion2Runtime)
        HeldButtons(x, y);
    for (int b = 1; b <= IO_MOUSE_BUTTONS; ++b) {
        if (!IO_ButtonReleased(b, 0))
            continue;
        PositionalPass(MOUSE_LEFT_RELEASE + b - 1, x, y);
        Pass(EV_MOUSE, MOUSE_GLOBAL_RELEASE);
        Pass(EV_MOUSE, MOUSE_GLOBAL_LEFT_RELEASE + b - 1);
    }
    EnterAndLeave(x, y);
    if (IO_WheelUp(0))
        Pass(EV_MOUSE, MOUSE_WHEEL_UP);
    if (IO_WheelDown(0))
        Pass(EV_MOUSE, MOUSE_WHEEL_DOWN);
}

void InputEvents_SetPointTest(bool (*test)(CInstance* instance, float x, float y))
{
    s_pointTest = test;
}
