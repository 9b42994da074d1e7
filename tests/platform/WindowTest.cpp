// The main window off screen: its size and caption, and what the runtime
// sees of the system's events once the pump has translated them.
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/HostWindow.h"
#include "platform/IO.h"
#include "platform/InputSeen.h"
#include "platform/ProcessEntry.h"
#include "render/Display.h"
#include "vm/MainLoop.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/VmServices.h"

namespace {

// Feeds a real SDL window made-up system events and checks what comes out. The push helpers put
// events on SDL's queue, where nothing happens until Pump translates them and returns, as strings,
// what reached the input. The rest of the outcome is read from globals such as GameRunning,
// NewRoom, DisplayResetCountdown and MainWindow. Create has to run before an event is pushed,
// because the helpers stamp it with the id of the window behind MainWindow.handle. These globals
// outlive a test, so SetUp and TearDown put many of them back.
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads this variable when its video system starts, so it is set ahead of anything
        // that could start it. The final 1 overwrites a value already there, including the bad
        // driver name that one test below leaves behind.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Off screen even on a desktop: without a display name no session
        // bus is started for the test either.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const char* words[] = {"runner"};
        Process_Init(1, words);
        // An earlier test in the same process can leave these flags changed: the quit test, for
        // one, ends with GameRunning false.
        GameRunning = true;
        QuitReceived = false;
        ChainedGame = false;
        NewRoom = ROOM_NO_CHANGE;
        IO_Init();
    }

    void TearDown() override
    {
        // The window goes before the video system it lives in, and SDL_Quit comes last. Tests that
        // destroy their window themselves reach this call a second time, so Window_Destroy has to
        // accept that there is no window.
        Window_Destroy();
        Window_StopVideo();
        IO_End();
        // Alt+Enter switches the window and the display to full screen.
        MainWindow.fullscreen = false;
        Display_SetFullscreen(false);
        // A default-constructed VmServices supplies the default pump, so later tests do not
        // inherit the window's.
        g_VmServices.processMessages = VmServices().processMessages;
        Process_Shutdown();
        ChainedGame = false;
        NewRoom = ROOM_NO_CHANGE;
        SDL_Quit();
    }

    void Create(int width, int height, uint32_t infoFlags = WINDOW_INFO_SHOW_CURSOR, bool allowSwitching = false)
    {
        WindowSettings settings;
        settings.infoFlags = infoFlags;
        settings.allowFullscreenSwitching = allowSwitching;
        // The last two bytes are one non-ASCII letter in UTF-8, which shows whether the caption
        // survives byte for byte.
        settings.caption = "Demo \xc3\xbc";
        ASSERT_TRUE(Window_Create(width, height, settings));
        // The window's pump, as start-up gives it to the services.
        g_VmServices.processMessages = Window_ProcessMessages;
        // Whatever the system sent at creation is not part of the test.
        ProcessMessages();
        // A quit taken by the pump above would have cleared this flag, so it is raised again
        // afterwards.
        GameRunning = true;
    }

    // Valid once Create has succeeded, since it looks up the handle of the current window. A test
    // may create a second window, so the id is fetched anew for an event and not kept.
    static uint32_t WindowId() { return SDL_GetWindowID(reinterpret_cast<SDL_Window*>(MainWindow.handle)); }

    // For a size change data1 and data2 are the width and height; the other kinds pushed here
    // leave them 0. SDL_PushEvent copies the event into the queue, so a local variable is enough.
    static void PushWindowEvent(uint8_t kind, int data1 = 0, int data2 = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = WindowId();
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        SDL_PushEvent(&event);
    }

    // key is what the layout says and scan is the physical key, passed apart so that a test can
    // make them disagree. The modifiers travel inside the event, so Alt+F4 needs no separate Alt
    // press.
    static void PushKey(bool down, SDL_Keycode key, SDL_Scancode scan, uint16_t mod, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = WindowId();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scan;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }

    static void PushButton(bool down, uint8_t button, int x, int y)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = WindowId();
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }

    // The strings come back in order of arrival, and an empty list means the pump passed nothing
    // to the input.
    static std::vector<std::string> Pump() { return InputSeen_Pump(); }
};

using Strings = std::vector<std::string>;

TEST(WindowFitTest, RequestedSizeFittedToTheDisplay)
{
    struct Case {
        int width, height, screenWidth, availableHeight;
        uint32_t flags;
        int fittedWidth, fittedHeight;
    };
    // With the flag one side follows the other: 1920x1080 on a width of 1280 gives 1080 * 1280 /
    // 1920 = 720. The last row is limited twice: the width makes it 1280x800, then the height of
    // 700 makes it 1280 * 700 / 800 = 1120 wide. Without the flag a side that is too long is cut
    // by itself.
    const Case cases[] = {
        {1920, 1080, 1280, 993, WINDOW_INFO_SCALE_TO_FIT, 1280, 720},  // narrowed, aspect kept
        {1920, 1080, 1280, 993, 0, 1280, 993},                         // narrowed, then cut
        {800, 600, 1280, 993, WINDOW_INFO_SCALE_TO_FIT, 800, 600},     // fits
        {800, 1200, 1280, 900, WINDOW_INFO_SCALE_TO_FIT, 600, 900},    // too high, aspect kept
        {800, 1200, 1280, 900, 0, 800, 900},                           //
        {2560, 1600, 1280, 700, WINDOW_INFO_SCALE_TO_FIT, 1120, 700},  // both in turn
    };
    for (const Case& c : cases) {
        const WindowSize size = Window_FitToScreen(c.width, c.height, c.screenWidth, c.availableHeight, c.flags);
        EXPECT_EQ(size.width, c.fittedWidth) << c.width << "x" << c.height << " flags " << c.flags;
        EXPECT_EQ(size.height, c.fittedHeight) << c.width << "x" << c.height << " flags " << c.flags;
    }
}

TEST_F(WindowTest, CreatedOffScreenWithItsSizeAndCaption)
{
    Create(640, 480);
    int width = 0;
    int height = 0;
    HostWindow_GetClientSize(MainWindow.handle, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(HostWindow_GetCaption(MainWindow.handle), "Demo \xc3\xbc");
    // Kind 0 goes with the show-cursor flag that Create passes by default; with the flag clear the
    // kind is -1.
    EXPECT_EQ(MainWindow.cursorKind, 0);
    // No one can give an off-screen window the focus; it counts as focused.
    EXPECT_TRUE(MainWindow.offscreen);
    EXPECT_TRUE(Window_HasFocus());
}

// Without a display the program still starts: a video driver that cannot
// start gives way to the off-screen one.
TEST_F(WindowTest, UnavailableVideoDriverFallsBackToOffScreen)
{
    // Replaces the driver SetUp chose, which has to happen before Create, because the driver is
    // picked when video starts.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // The notice is printed during window creation, so the capture has to enclose Create. Output
    // stays redirected until GetCapturedStdout ends it.
    testing::internal::CaptureStdout();
    Create(320, 200);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(MainWindow.handle, nullptr);
    EXPECT_TRUE(MainWindow.offscreen);
    EXPECT_NE(printed.find("the window runs off screen"), std::string::npos) << printed;
}

TEST_F(WindowTest, LargeRequestFitsTheDisplay)
{
    // Video is started by hand because the request is derived from the display's size, which must
    // be known before there is a window.
    HostVideo_Start();
    HostDisplayArea area{};
    ASSERT_TRUE(HostDisplay_GetArea(&area));
    Create(area.width * 2, area.height * 2, WINDOW_INFO_SCALE_TO_FIT);
    EXPECT_EQ(MainWindow.requestedWidth, area.width * 2);
    int width = 0;
    int height = 0;
    HostWindow_GetClientSize(MainWindow.handle, &width, &height);
    // Twice the display in both directions scales back to the full width and full height. Both
    // checks hold together when the usable height equals the full height; a lower one would narrow
    // the window as well, as in the last row of the fitting table.
    EXPECT_EQ(width, area.width);
    EXPECT_EQ(height, area.usableHeight);
    EXPECT_EQ(MainWindow.cursorKind, -1);  // the show-cursor flag is clear
}

TEST_F(WindowTest, FocusChangesClearInput)
{
    Create(320, 200);
    // An off-screen window counts as focused whatever events arrive, so the mark is removed to let
    // the focus events decide.
    MainWindow.offscreen = false;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(Pump(), (Strings{"clear input"}));
    EXPECT_FALSE(Window_HasFocus());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(Pump(), (Strings{"clear input"}));
    EXPECT_TRUE(Window_HasFocus());
}

TEST_F(WindowTest, HeadlessRunCountsAsFocused)
{
    Create(320, 200);
    MainWindow.offscreen = false;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    // Headless overrides the answer without touching the remembered focus: once it is off again,
    // the loss shows through. TearDown does not reset this flag, so the test has to.
    Headless = true;
    EXPECT_TRUE(Window_HasFocus());
    Headless = false;
    EXPECT_FALSE(Window_HasFocus());
}

TEST_F(WindowTest, KeysReachTheInputWithTheirSides)
{
    Create(320, 200);
    struct Case {
        bool down;
        SDL_Keycode key;
        SDL_Scancode scan;
        uint16_t mod;
        bool repeat;
        Strings seen;
    };
    // The numbers are Windows virtual-key codes. Ctrl and Alt report the general code first and
    // then the one for their side, 18 then 165 for right Alt, while Shift reports just 16.
    // Backspace and Return add a character themselves because SDL sends no text event for them; a
    // letter's character comes with SDL_TEXTINPUT instead, so A gives a key code alone.
    const Case cases[] = {
        {true, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT, false, {"down 18", "down 165"}},
        {true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, false, {"down 18", "down 164"}},
        {true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, false, {"down 17", "down 162"}},
        {false, SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, false, {"up 17", "up 163"}},
        {true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, false, {"down 16"}},
        {true, SDLK_a, SDL_SCANCODE_A, 0, true, {"down 65 repeat"}},
        {true, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_SHIFT, false, {"down 37"}},
        {true, SDLK_F1, SDL_SCANCODE_F1, 0, false, {"down 112"}},
        {true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, false, {"down 8", "char 8"}},
        {true, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, false, {"down 13", "char 13"}},
        // A layout without Latin letters: the physical key names it.
        {true, 0x0444, SDL_SCANCODE_A, 0, false, {"down 65"}},
        {true, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, false, {}},
    };
    for (const Case& c : cases) {
        PushKey(c.down, c.key, c.scan, c.mod, c.repeat);
        EXPECT_EQ(Pump(), c.seen) << "key " << c.key;
    }
}

TEST_F(WindowTest, AltF4ClosesUnlessTheGameWasStartedByAnother)
{
    Create(320, 200);
    PushKey(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    // The closing key press is swallowed: no "down 115" reaches the input.
    EXPECT_EQ(Pump(), Strings{});
    EXPECT_FALSE(GameRunning);
    EXPECT_TRUE(QuitReceived);
    EXPECT_EQ(NewRoom, ROOM_NO_CHANGE);

    GameRunning = true;
    QuitReceived = false;
    // In a chained game the same keys ask for the room change ROOM_END_GAME and leave the loop
    // running, and F4 is passed on as an ordinary key, code 115.
    ChainedGame = true;
    PushKey(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    EXPECT_EQ(Pump(), (Strings{"down 115"}));
    EXPECT_TRUE(GameRunning);
    EXPECT_EQ(NewRoom, ROOM_END_GAME);
}

// The video system outlives the window (a process runs game after game):
// what the system still held for the old window, and a quit, never reach
// the next one.
TEST_F(WindowTest, WhatWaitsForAWindowGoesWithIt)
{
    Create(320, 200);
    PushKey(true, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    PushButton(true, SDL_BUTTON_LEFT, 10, 10);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Nothing has been pumped since the pushes, so the key, the button and the quit are still
    // queued when the window goes. The quit carries no window id, so matching ids alone would not
    // catch it.
    Window_Destroy();
    Create(320, 200);
    WindowMessage message{};
    EXPECT_FALSE(HostEvents_Next(&message)) << "message " << message.message;
    PushKey(true, SDLK_b, SDL_SCANCODE_B, KMOD_NONE);
    // Just the new key shows up; a 65 or a button press here would have come from the old window.
    EXPECT_EQ(Pump(), (Strings{"down 66"}));
}

TEST_F(WindowTest, AltEnterSwitchesFullScreenOnlyWhenAllowed)
{
    // The permission is a creation setting, so both values need a window of their own. The allowed
    // pass comes last, because it is the one that switches to full screen, and TearDown then
    // undoes that.
    for (bool allowed : {false, true}) {
        Create(320, 200, WINDOW_INFO_SHOW_CURSOR, allowed);
        PushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
        PushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true);
        // Two events give one key-down and at most one toggle. Unlike plain Return in the key
        // table, the combination with Alt yields no character 13.
        const Strings seen = Pump();
        // The repeat keeps the key down that the first press put down.
        const Strings expected = allowed ? Strings{"down 13", "toggle fullscreen"} : Strings{"down 13"};
        EXPECT_EQ(seen, expected) << "allowed " << allowed;
        Window_Destroy();
    }
}

TEST_F(WindowTest, TypedTextArrivesAsUtf16Units)
{
    Create(320, 200);
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId();
    // The two-byte sequence is U+00E9, or 233. The four-byte one is U+1F600, which needs a
    // surrogate pair: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D = 55357 and 0xDC00 + 0x200
    // = 56832. The byte ff is never valid in UTF-8 and is dropped without losing the b after it.
    // The literal is split because b is a hex digit and would join the escape.
    SDL_strlcpy(event.text.text,
                "a\xc3\xa9\xf0\x9f\x98\x80\xff"
                "b",
                sizeof event.text.text);
    SDL_PushEvent(&event);
    EXPECT_EQ(Pump(), (Strings{"char 97", "char 233", "char 55357", "char 56832", "char 98"}));
}

TEST_F(WindowTest, SizeMessagesArmTheDisplayReset)
{
    Create(320, 200);
    DisplayResetCountdown = 0;
    // The first one only repeats the creation size.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);
    Pump();
    EXPECT_EQ(DisplayResetCountdown, 0);
    EXPECT_FALSE(MainWindow.sizeChanged);

    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    Pump();
    EXPECT_EQ(DisplayResetCountdown, 10);
    EXPECT_TRUE(MainWindow.sizeChanged);
    EXPECT_EQ(MainWindow.newClientWidth, 800);
    EXPECT_EQ(MainWindow.newClientHeight, 600);

    // Minimised, or while full screen: nothing to follow.
    DisplayResetCountdown = 3;
    // The countdown now stands at 3, neither its idle 0 nor the 10 of a fresh start, so a restart
    // and a reset would both show. One Pump handles both events, with the full-screen mark already
    // set.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    MainWindow.fullscreen = true;
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    Pump();
    EXPECT_EQ(DisplayResetCountdown, 3);
    EXPECT_EQ(MainWindow.newClientWidth, 800);
}

TEST_F(WindowTest, FirstSizeMessageWithANewSizeIsNotLost)
{
    Create(320, 200);
    // What counts is the comparison with the creation size and not the message's place in the
    // sequence: 500x400 differs from 320x200, so even the first message starts the countdown.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 400);
    Pump();
    EXPECT_EQ(DisplayResetCountdown, 10);
    EXPECT_EQ(MainWindow.newClientWidth, 500);
}

TEST_F(WindowTest, MouseCaptureFollowsHeldButtons)
{
    Create(320, 200);
    struct Case {
        bool down;
        uint8_t button;
        int x, y;
        Strings seen;
        int capture;
    };
    // The count carries over from row to row: 1, 2, 1, 0. The release without a press leaves it at
    // 0 rather than -1, which would upset the count for later presses. The game numbers right as 2
    // and middle as 3, the reverse of SDL's button constants, so the values are translated.
    const Case cases[] = {
        {true, SDL_BUTTON_LEFT, 10, 20, {"press 1"}, 1},
        {true, SDL_BUTTON_RIGHT, -5, 30, {"press 2"}, 2},
        {false, SDL_BUTTON_LEFT, 10, 20, {"release 1"}, 1},
        {false, SDL_BUTTON_RIGHT, 10, 20, {"release 2"}, 0},
        {false, SDL_BUTTON_MIDDLE, 10, 20, {"release 3"}, 0},  // an up without a down
        {true, SDL_BUTTON_X1, 10, 20, {}, 0},                  // not a button the game knows
    };
    for (const Case& c : cases) {
        PushButton(c.down, c.button, c.x, c.y);
        EXPECT_EQ(Pump(), c.seen) << "button " << static_cast<int>(c.button);
        EXPECT_EQ(MainWindow.captureCount, c.capture) << "button " << static_cast<int>(c.button);
        if (c.button == SDL_BUTTON_LEFT) {
            // The left button is the pointer, at the press's position.
            EXPECT_EQ(IO_PointerTable[0].x, c.x);
            EXPECT_EQ(IO_PointerTable[0].y, c.y);
        }
    }
}

TEST_F(WindowTest, WheelAndMoves)
{
    Create(320, 200);
    struct Case {
        int y;
        uint32_t direction;
        const char* seen;
    };
    // The sign alone matters, so -2 still gives a single step. A flipped wheel reports the
    // opposite sign, which turns 1 into down.
    const Case cases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, "wheel up"},
        {-2, SDL_MOUSEWHEEL_NORMAL, "wheel down"},
        {1, SDL_MOUSEWHEEL_FLIPPED, "wheel down"},
    };
    for (const Case& c : cases) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = WindowId();
        event.wheel.y = c.y;
        event.wheel.direction = c.direction;
        SDL_PushEvent(&event);
        EXPECT_EQ(Pump(), Strings{c.seen}) << c.y;
    }
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = WindowId();
    move.motion.x = 300;
    // A position above the window is passed on with its sign, not clamped to 0.
    move.motion.y = -12;
    SDL_PushEvent(&move);
    EXPECT_EQ(Pump(), Strings{"move 300,-12"});
}

TEST_F(WindowTest, SystemQuitAndDestroyEndTheMainLoop)
{
    Create(320, 200);
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    Pump();
    EXPECT_FALSE(GameRunning);
    EXPECT_TRUE(QuitReceived);

    GameRunning = true;
    QuitReceived = false;
    // Closing arrives as an event of the window, not as the application-wide quit, yet it ends the
    // loop as well.
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_FALSE(GameRunning);

    // The quit that destroying the window posts waits for the next pump.
    GameRunning = true;
    Window_Destroy();
    EXPECT_TRUE(GameRunning);
    // The window is already gone, so the pump must be able to deliver the posted quit without one.
    ProcessMessages();
    EXPECT_FALSE(GameRunning);
}

TEST_F(WindowTest, OnlyTheMainThreadPumps)
{
    Create(320, 200);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // A planted key serves as the probe: handling the focus message clears the input, so the 1
    // survives if the other thread's pump leaves the queue alone. Joining before the check keeps
    // the two threads from touching it at once.
    IO_Pending.keyDown['F'] = 1;
    std::thread other([] { ProcessMessages(); });
    other.join();
    EXPECT_EQ(IO_Pending.keyDown['F'], 1) << "the focus message waits for the main thread";
    EXPECT_EQ(Pump(), (Strings{"clear input"}));
}

}  // namespace
