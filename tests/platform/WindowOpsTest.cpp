// The window operations on an off-screen window: Alt+F4 as the window
// manager delivers it, the cursor kinds, size and full-screen requests and
// the display reset they arm, the kept caption, the window colour and the
// visible flag.
#include "platform/WindowOps.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/InputSeen.h"
#include "platform/ProcessEntry.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/VmServices.h"

namespace {

// The keys the window procedure handed the input layer during one pump.
std::vector<std::string> PumpKeys()
{
    std::vector<std::string> keys;
    for (const std::string& seen : InputSeen_Pump()) {
        if (seen.rfind("down ", 0) == 0 || seen.rfind("up ", 0) == 0)
            keys.push_back(seen);
    }
    return keys;
}

class WindowOpsTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const char* words[] = {"runner"};
        Process_Init(1, words);
        GameRunning = true;
        QuitReceived = false;
        ChainedGame = false;
        NewRoom = ROOM_NO_CHANGE;
        DisplayResetCountdown = 0;
        IO_Init();
        WindowSettings settings;
        settings.infoFlags = WINDOW_INFO_SHOW_CURSOR;
        settings.caption = "Ops";
        ASSERT_TRUE(Window_Create(320, 200, settings));
        // The window's pump, as start-up gives it to the services.
        g_VmServices.processMessages = Window_ProcessMessages;
        ProcessMessages();
        GameRunning = true;
    }

    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        Display_SetFullscreen(false);
        WindowOps_Reset();
        Window_Destroy();
        Window_StopVideo();
        IO_End();
        g_VmServices.processMessages = VmServices().processMessages;
        Process_Shutdown();
        ChainedGame = false;
        NewRoom = ROOM_NO_CHANGE;
        DisplayResetCountdown = 0;
        SDL_Quit();
    }

    static void PushClose()
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(MainWindow.handle));
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
    }
};

using Strings = std::vector<std::string>;

TEST_F(WindowOpsTest, AltF4ArrivesAsTheWindowManagersClose)
{
    // With Alt held, the close request is Alt+F4: a game started by another
    // one ends through the game-end path and keeps its window.
    ChainedGame = true;
    SDL_SetModState(KMOD_LALT);
    PushClose();
    EXPECT_EQ(PumpKeys(), (Strings{"down 115", "up 115"}));
    EXPECT_TRUE(GameRunning);
    EXPECT_EQ(NewRoom, ROOM_END_GAME);

    // Otherwise it closes the window, as does a close without Alt.
    ChainedGame = false;
    NewRoom = ROOM_NO_CHANGE;
    PushClose();
    ProcessMessages();
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(NewRoom, ROOM_NO_CHANGE);

    // The quit stops the pump; the key's release waits for the next one.
    GameRunning = true;
    EXPECT_EQ(PumpKeys(), (Strings{"up 115"}));

    ChainedGame = true;
    SDL_SetModState(KMOD_NONE);
    PushClose();
    EXPECT_EQ(PumpKeys(), Strings{});
    EXPECT_FALSE(GameRunning);
}

TEST_F(WindowOpsTest, CursorKinds)
{
    struct Case {
        int kind;
        int index;
    };
    const Case kCases[] = {{0, 0},    {-2, 0},   {-1, 1},   {-5, 1},   {-3, 2},   {-4, 3},   {-6, 4},
                           {-9, 7},   {-10, 8},  {-11, 9},  {-12, 10}, {-21, 10}, {-13, 11}, {-18, 11},
                           {-19, 12}, {-20, 13}, {-22, 14}, {-23, -1}, {1, -1},   {-30, -1}};
    for (const Case& c : kCases)
        EXPECT_EQ(Window_CursorIndex(c.kind), c.index) << c.kind;
    Window_SetCursor(-20);
    EXPECT_EQ(Window_GetCursor(), -20);
    // A kind that picks no cursor is still what the game reads back.
    Window_SetCursor(-30);
    EXPECT_EQ(Window_GetCursor(), -30);
}

TEST_F(WindowOpsTest, SizeAndFullScreenRequests)
{
    int width = 0;
    int height = 0;
    Window_SetSize(0, 100);
    EXPECT_EQ(DisplayResetCountdown, 0);
    Window_SetSize(320, 200);  // the size it has
    EXPECT_EQ(DisplayResetCountdown, 0);
    Window_SetSize(400, 300);
    EXPECT_EQ(DisplayResetCountdown, 10);
    Display_GetRequestedSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    // A reset due at the next frame is not put off.
    DisplayResetCountdown = 1;
    Window_SetSize(500, 300);
    EXPECT_EQ(DisplayResetCountdown, 1);

    DisplayResetCountdown = 0;
    Window_SetFullscreen(true);
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_EQ(DisplayResetCountdown, 1);
    EXPECT_EQ(MainWindow.windowedWidth, 320);
    // In full screen the size is kept for later, without a reset.
    DisplayResetCountdown = 0;
    Window_SetSize(640, 480);
    EXPECT_EQ(DisplayResetCountdown, 0);
    Display_GetRequestedSize(&width, &height);
    EXPECT_EQ(width, 640);
    // The same state again changes nothing.
    Window_SetFullscreen(true);
    EXPECT_EQ(DisplayResetCountdown, 0);
    Window_SetFullscreen(false);
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_EQ(DisplayResetCountdown, 1);
}

TEST_F(WindowOpsTest, CaptionColourAndVisibility)
{
    EXPECT_STREQ(Window_GetCaption(), "Ops");
    Window_SetCaption("Caf\xc3\xa9", false);
    EXPECT_STREQ(Window_GetCaption(), "Caf\xc3\xa9");
    EXPECT_STREQ(SDL_GetWindowTitle(reinterpret_cast<SDL_Window*>(MainWindow.handle)), "Caf\xc3\xa9");
    Window_SetCaption(nullptr, true);
    EXPECT_STREQ(Window_GetCaption(), "");
    Window_SetColour(0x12345678u);
    EXPECT_EQ(Window_GetColour(), 0x345678u);
    EXPECT_EQ(Window_GetRequestedWidth(), 320);
    EXPECT_EQ(Window_GetClientWidth(), 320);
    EXPECT_EQ(Window_GetClientHeight(), 200);
    // The window is made hidden; the display shows it.
    EXPECT_FALSE(Window_GetVisible());
    Window_BringToFront();
    EXPECT_TRUE(Window_GetVisible());
}

TEST_F(WindowOpsTest, VisibleRectangles)
{
    int count = 0;
    double* rects = Window_GetVisibleRects(-50, 10, 100, 20, &count);
    ASSERT_NE(rects, nullptr);
    ASSERT_GE(count, 1);
    // The first display starts at (0, 0): the rectangle's part on it, then
    // the display's own rectangle.
    EXPECT_EQ(rects[0], 0.0);
    EXPECT_EQ(rects[1], 10.0);
    EXPECT_EQ(rects[2], 100.0);
    EXPECT_EQ(rects[3], 20.0);
    EXPECT_EQ(rects[4], 0.0);
    EXPECT_GT(rects[6], 100.0);
    MemFree(rects);
    rects = Window_GetVisibleRects(-50, -50, -10, -10, &count);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(rects[0], 0.0);
    EXPECT_EQ(rects[2], 0.0);
    MemFree(rects);
}

}  // namespace
