// The interaction built-ins through the registry: the check rules, the key
// map, faked keys, the clears, the waits (which end on a key, a button or a
// quit), the device built-ins' ranges, and calls with fewer arguments than
// a built-in takes.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/BuiltinCall.h"

#include "platform/InputFunctions.h"
#include "platform/IO.h"
#include "platform/OffscreenWindow.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "vm/BuiltinFunction.h"
#include "vm/MainLoop.h"
#include "vm/ScriptValue.h"
#include "vm/Timing.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace input_functions_test {

namespace {

void NoCursor(int* x, int* y)
{
    *x = 0;
    *y = 0;
}

bool NothingHeld(int)
{
    return false;
}

class InputFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IO_SetSystemReadings({NoCursor, NothingHeld});
        IO_Init();
        IO_Update();
        InputFunctions_RegisterInteraction(false);
        InputFunctions_RegisterDeviceMouse();
        QuitReceived = false;
    }
    void TearDown() override
    {
        QuitReceived = false;
        BuiltinFunction_FreeAll();
        IO_End();
        IO_SetSystemReadings({nullptr, nullptr});
    }
};

TEST_F(InputFunctionsTest, ChecksKeyMapAndFakedKeys)
{
    EXPECT_EQ(CallBuiltin("keyboard_check", {0}), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check", {1}), 0);
    CallBuiltin("keyboard_set_map", {'W', 38});
    EXPECT_EQ(CallBuiltin("keyboard_get_map", {'W'}), 38);
    CallBuiltin("keyboard_key_press", {'W'});
    IO_Update();
    EXPECT_EQ(CallBuiltin("keyboard_check", {38}), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check_pressed", {38}), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check", {'W'}), 0);
    CallBuiltin("keyboard_unset_map", {});
    EXPECT_EQ(CallBuiltin("keyboard_get_map", {'W'}), 'W');
    CallBuiltin("keyboard_key_release", {38});
    IO_Update();
    EXPECT_EQ(CallBuiltin("keyboard_check_released", {38}), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check_released", {1}), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check", {300}), 0);
}

TEST_F(InputFunctionsTest, ButtonsWheelAndClears)
{
    IO_OnButtonDown(1, 0, 0);
    IO_OnButtonDown(3, 0, 0);
    IO_OnWheel(false, 0);
    IO_Update();
    EXPECT_EQ(CallBuiltin("mouse_check_button", {-1}), 1);
    EXPECT_EQ(CallBuiltin("mouse_check_button", {0}), 0);
    EXPECT_EQ(CallBuiltin("mouse_check_button_pressed", {3}), 1);
    EXPECT_EQ(CallBuiltin("mouse_wheel_down", {}), 1);
    EXPECT_EQ(CallBuiltin("mouse_wheel_up", {}), 0);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {0, 1}), 1);
    EXPECT_EQ(CallBuiltin("Nimbo_MouseCheckButton", {0, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {10, 1}), 0);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {1, -1}), 0);
    EXPECT_EQ(CallBuiltin("device_mouse_x", {10}), 0);
    CallBuiltin("mouse_clear", {3});
    EXPECT_EQ(CallBuiltin("mouse_check_button", {3}), 0);
    EXPECT_EQ(CallBuiltin("mouse_check_button", {1}), 1);
    CallBuiltin("mouse_clear", {-1});
    IO_Update();
    EXPECT_EQ(CallBuiltin("mouse_check_button", {0}), 1);

    IO_OnKeyDown('K', 0, false);
    IO_OnKeyDown('J', 0, false);
    IO_Update();
    CallBuiltin("keyboard_clear", {'K'});
    EXPECT_EQ(CallBuiltin("keyboard_check", {'K'}), 0);
    EXPECT_EQ(CallBuiltin("keyboard_check", {'J'}), 1);
    CallBuiltin("io_clear", {});
    EXPECT_EQ(CallBuiltin("keyboard_check", {1}), 0);
}

TEST_F(InputFunctionsTest, FewerArgumentsThanTakenChangeNothing)
{
    IO_OnKeyDown('Q', 0, false);
    IO_Update();
    const char* const kTaking[] = {"keyboard_check",     "keyboard_check_pressed",    "keyboard_get_map",
                                   "mouse_check_button", "device_mouse_check_button", "device_mouse_x"};
    for (const char* name : kTaking)
        EXPECT_EQ(CallBuiltin(name, {}, 0), -99) << name;
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {0}, 1), -99);
    CallBuiltin("keyboard_clear", {}, 0);
    CallBuiltin("keyboard_set_map", {'Q'}, 1);
    EXPECT_EQ(IO_GetKeyMap('Q'), 'Q');
    EXPECT_TRUE(IO_KeyDown('Q'));
}

// The waits pump the real window: what ends them is pushed by the wait's
// own first sleep, once it has pumped and found nothing, so a wait that did
// not pump again would never return. The clock is a stepped one.
int64_t s_waitClock = 0;
SDL_Event s_ending{};
bool s_endingDue = false;

int64_t ReadWaitClock()
{
    s_waitClock += 50;
    return s_waitClock;
}

void SleepThenEnd(int64_t milliseconds)
{
    s_waitClock += milliseconds * 1000;
    if (!s_endingDue)
        return;
    s_endingDue = false;
    s_ending.key.windowID = s_ending.button.windowID =
        SDL_GetWindowID(reinterpret_cast<SDL_Window*>(MainWindow.handle));
    SDL_PushEvent(&s_ending);
}

class InputWaitTest : public InputFunctionsTest {
protected:
    void SetUp() override
    {
        InputFunctionsTest::SetUp();
        OffscreenWindow_Open("Waits");
        Timing_SetSource(ReadWaitClock);
        Timing_SetSleepRoutine(SleepThenEnd);
    }
    void TearDown() override
    {
        Timing_SetSource(nullptr);
        Timing_SetSleepRoutine(nullptr);
        s_endingDue = false;
        OffscreenWindow_Close();
        InputFunctionsTest::TearDown();
    }

    // The event the next wait's first sleep pushes.
    static void EndTheWaitWith(const SDL_Event& event)
    {
        s_ending = event;
        s_endingDue = true;
    }
};

TEST_F(InputWaitTest, WaitsEndOnAKeyAButtonOrAQuit)
{
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_p;
    key.key.keysym.scancode = SDL_SCANCODE_P;
    IO_SetLastKey('X');
    EndTheWaitWith(key);
    CallBuiltin("keyboard_wait", {});
    EXPECT_FALSE(s_endingDue);
    EXPECT_FALSE(QuitReceived);
    EXPECT_EQ(IO_Pending.lastKey, 'P');

    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    EndTheWaitWith(button);
    CallBuiltin("mouse_wait", {});
    EXPECT_FALSE(s_endingDue);
    EXPECT_EQ(IO_Pending.lastButton, 2);

    // Closing the window while the game waits ends the wait.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EndTheWaitWith(quit);
    CallBuiltin("keyboard_wait", {});
    EXPECT_FALSE(s_endingDue);
    EXPECT_TRUE(QuitReceived);
    QuitReceived = false;
    GameRunning = true;
    EndTheWaitWith(quit);
    CallBuiltin("mouse_wait", {});
    EXPECT_FALSE(s_endingDue);
    EXPECT_TRUE(QuitReceived);
}

}  // namespace

}  // namespace input_functions_test
