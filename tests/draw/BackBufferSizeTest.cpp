// The back buffer sized for a room's views: the union of the visible ports,
// the room's own size without views, at least 8 x 8 and at most the screen
// copy; left alone when that is the size the window was asked for.
#include <gtest/gtest.h>

#include "../render/RenderTestSupport.h"
#include "draw/RenderFrame.h"
#include "instance/CurrentRoom.h"
#include "room/Room.h"

namespace {

struct PortCase {
    const char* name;
    bool views;
    // Up to three views: visible flag and port x, y, width, height.
    struct Port {
        bool visible;
        int32_t x, y, width, height;
    } ports[3];
    int32_t roomWidth, roomHeight;
    int32_t width, height;  // the back buffer afterwards
};

class BackBufferSizeTest : public GpuTest {
protected:
    void TearDown() override
    {
        if (Run_Room == &m_room)
            Run_Room = nullptr;
        Display_SetRequestedSize(-1, -1);
        GpuTest::TearDown();
    }

    CRoom m_room;
};

TEST_F(BackBufferSizeTest, TheBackBufferTakesTheSizeTheRoomsViewsNeed)
{
    const PortCase cases[] = {
        {"views off: the room's size", false, {}, 40, 30, 40, 30},
        {"views off: a room past the screen copy is capped", false, {}, 100, 30, kWidth, 30},
        {"the union of the visible ports; a hidden port counts for nothing",
         true,
         {{true, 0, 0, 20, 10}, {true, 10, 5, 30, 40}, {false, 0, 0, 60, 47}},
         200,
         200,
         40,
         45},
        {"no visible view: 8 x 8", true, {{false, 0, 0, 60, 47}}, 200, 200, 8, 8},
        {"a port past the screen copy is capped", true, {{true, 0, 0, 80, 20}}, 200, 200, kWidth, 20},
    };
    Run_Room = &m_room;
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics_SetBackbufferSize(kWidth, kHeight);
        m_room.viewsEnabled = c.views;
        m_room.width = c.roomWidth;
        m_room.height = c.roomHeight;
        for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i)
            m_room.views[i] = RoomView();
        for (int32_t i = 0; i < 3; ++i) {
            const PortCase::Port& p = c.ports[i];
            m_room.views[i].visible = p.visible;
            m_room.views[i].portX = p.x;
            m_room.views[i].portY = p.y;
            m_room.views[i].portWidth = p.width;
            m_room.views[i].portHeight = p.height;
        }
        Render_ResizeForViews();
        int width = 0;
        int height = 0;
        Graphics_GetBackbufferSize(&width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(BackBufferSizeTest, TheSizeTheWindowWasAskedForLeavesTheBackBufferAlone)
{
    Run_Room = &m_room;
    m_room.viewsEnabled = false;
    m_room.width = 20;
    m_room.height = 10;
    Display_SetRequestedSize(20, 10);
    Render_ResizeForViews();
    int width = 0;
    int height = 0;
    Graphics_GetBackbufferSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
}

}  // namespace
