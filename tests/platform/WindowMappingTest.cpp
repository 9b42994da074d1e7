// Window positions to room positions: the letterboxed output rectangle, the
// room scaled over a letterboxed application surface, views (overlapping,
// rotated, behind surfaces), the camera path of the version-2 runtime, and
// the way back to the window.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/WindowMapping.h"

namespace {

struct MappingFixture {
    WindowViewport ports[WINDOW_VIEWPORT_COUNT] = {};
    WindowMapping mapping = {};

    MappingFixture(int clientWidth, int clientHeight, int surfaceWidth, int surfaceHeight, bool keepAspect)
    {
        mapping.clientWidth = clientWidth;
        mapping.clientHeight = clientHeight;
        mapping.surfaceWidth = surfaceWidth;
        mapping.surfaceHeight = surfaceHeight;
        mapping.surfaceUsed = true;
        mapping.keepAspect = keepAspect;
        mapping.viewScaleX = 1.0f;
        mapping.viewScaleY = 1.0f;
        mapping.hasRoom = true;
        mapping.roomWidth = surfaceWidth;
        mapping.roomHeight = surfaceHeight;
        mapping.viewports = ports;
    }
    // A visible on-screen view showing the room rectangle (x, y, w, h) in the
    // port (px, py, pw, ph).
    void View(int n, float x, float y, float w, float h, int px, int py, int pw, int ph, float angle = 0.0f)
    {
        ports[n] = {true, x, y, w, h, px, py, pw, ph, angle, n};
        mapping.viewVisible[n] = true;
        mapping.viewOnScreen[n] = true;
    }
};

TEST(WindowMapping, OutputRectangle)
{
    struct Case {
        const char* name;
        int clientWidth, clientHeight, surfaceWidth, surfaceHeight;
        bool keepAspect, surfaceUsed;
        WindowRect rect;
    };
    const Case kCases[] = {
        {"wider window: bars left and right", 1000, 500, 400, 300, true, true, {166, 0, 832, 500}},
        {"taller window: bars above and below", 800, 800, 400, 300, true, true, {0, 100, 800, 700}},
        {"same aspect: no bars", 800, 600, 400, 300, true, true, {0, 0, 800, 600}},
        {"aspect not kept: the whole client area", 1000, 500, 400, 300, false, true, {0, 0, 1000, 500}},
        {"no application surface: the whole client area", 1000, 500, 400, 300, true, false, {0, 0, 1000, 500}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MappingFixture f(c.clientWidth, c.clientHeight, c.surfaceWidth, c.surfaceHeight, c.keepAspect);
        f.mapping.surfaceUsed = c.surfaceUsed;
        const WindowRect rect = WindowMapping_OutputRect(f.mapping);
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
    }
}

TEST(WindowMapping, RoomOverALetterboxedSurfaceWithoutViews)
{
    // A 320x240 room on a 320x240 surface in a 1000x480 window: the image is
    // 640 wide, starting at 180.
    MappingFixture f(1000, 480, 320, 240, true);
    struct Case {
        int wx, wy, rx, ry;
    };
    const Case kCases[] = {{180, 0, 0, 0}, {500, 240, 160, 120}, {819, 479, 319, 239}, {100, 10, -40, 5}};
    for (const Case& c : kCases) {
        int rx = 0;
        int ry = 0;
        WindowMapping_WindowToRoom(f.mapping, c.wx, c.wy, &rx, &ry);
        EXPECT_EQ(rx, c.rx) << c.wx << "," << c.wy;
        EXPECT_EQ(ry, c.ry) << c.wx << "," << c.wy;
    }
    // Without a room: the position inside the output rectangle.
    f.mapping.hasRoom = false;
    int rx = 0;
    int ry = 0;
    WindowMapping_WindowToRoom(f.mapping, 500, 240, &rx, &ry);
    EXPECT_EQ(rx, 320);
    EXPECT_EQ(ry, 240);
    EXPECT_EQ(WindowMapping_FindViewAt(f.mapping, 500, 240), -1);
}

TEST(WindowMapping, ThroughViewsOnALetterboxedSurface)
{
    // Surface 400x300 in an 800x800 window: image at y 100..700, scale 2.
    MappingFixture f(800, 800, 400, 300, true);
    f.mapping.roomWidth = 2000;
    f.mapping.roomHeight = 2000;
    // View 0: the whole surface shows room (1000, 500) at half size.
    f.View(0, 1000, 500, 800, 600, 0, 0, 400, 300);
    // View 3: a 100x100 port at (300, 0) on top, showing room (0, 0) 1:1.
    f.View(3, 0, 0, 100, 100, 300, 0, 100, 100);
    struct Case {
        const char* name;
        int wx, wy, view, rx, ry;
    };
    const Case kCases[] = {
        {"top-left of the image", 0, 100, 0, 1000, 500},
        {"inside both ports: the higher view", 700, 150, 3, 50, 25},
        {"outside the top view's port", 700, 400, 0, 1700, 800},
        {"in the bar above the image: no view holds it, the last one tried maps it", 10, 50, -1, 1010, 450},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int rx = 0;
        int ry = 0;
        WindowMapping_WindowToRoom(f.mapping, c.wx, c.wy, &rx, &ry);
        EXPECT_EQ(rx, c.rx);
        EXPECT_EQ(ry, c.ry);
    }
    // A view drawn into a surface, or hidden, is not tried.
    f.mapping.viewOnScreen[3] = false;
    int rx = 0;
    int ry = 0;
    WindowMapping_WindowToRoom(f.mapping, 700, 150, &rx, &ry);
    EXPECT_EQ(rx, 1000 + 350 * 2);
    f.mapping.viewVisible[0] = false;
    EXPECT_EQ(WindowMapping_FindViewAt(f.mapping, 700, 150), -1);
    // The legacy test is on the room rectangle.
    f.mapping.viewVisible[0] = true;
    EXPECT_EQ(WindowMapping_FindViewAt(f.mapping, 700, 150), 0);
    EXPECT_EQ(WindowMapping_FindViewAt(f.mapping, 700, 50), -1);
}

TEST(WindowMapping, RotatedViewAndTheWayBack)
{
    MappingFixture f(200, 200, 200, 200, false);
    f.View(0, 0, 0, 200, 200, 0, 0, 200, 200, 90.0f);
    // Right of the port's centre; the view turns it about its centre by the
    // view's angle.
    int rx = 0;
    int ry = 0;
    ASSERT_TRUE(WindowMapping_WindowToRoomForView(f.mapping, 0, 150, 100, &rx, &ry));
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 150);
    // And back to the same window position.
    int wx = 0;
    int wy = 0;
    WindowMapping_RoomToWindow(f.mapping, 0, rx, ry, &wx, &wy);
    EXPECT_EQ(wx, 150);
    EXPECT_EQ(wy, 100);
    // Without a view: the room position rounded, ties to even.
    WindowMapping_RoomToWindow(f.mapping, 5, 2.5, 3.5, &wx, &wy);
    EXPECT_EQ(wx, 2);
    EXPECT_EQ(wy, 4);
    // A port of no size maps nothing.
    f.ports[1] = {true, 0, 0, 10, 10, 0, 0, 0, 10, 0.0f, 1};
    rx = ry = -9;
    EXPECT_FALSE(WindowMapping_WindowToRoomForView(f.mapping, 1, 5, 5, &rx, &ry));
    EXPECT_EQ(rx, -9);
}

TEST(WindowMapping, ScaledViewRoundTrip)
{
    MappingFixture f(640, 480, 640, 480, true);
    f.View(2, 100, 50, 320, 240, 0, 0, 640, 480);
    for (int wx : {0, 1, 333, 639}) {
        int rx = 0;
        int ry = 0;
        ASSERT_TRUE(WindowMapping_WindowToRoomForView(f.mapping, 2, wx, 2 * wx / 3, &rx, &ry));
        int backX = 0;
        int backY = 0;
        WindowMapping_RoomToWindow(f.mapping, 2, rx, ry, &backX, &backY);
        EXPECT_NEAR(backX, wx, 1);
        EXPECT_NEAR(backY, 2 * wx / 3, 1);
    }
}

TEST(WindowMapping, PositionsFarOutsideTheWindowMapWithoutOverflow)
{
    // A played-back position of five million times a surface of 480 rows
    // passes the int range on the way to the room.
    MappingFixture f(320, 240, 640, 480, false);
    f.View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    int rx = 0;
    int ry = 0;
    ASSERT_TRUE(WindowMapping_WindowToRoomForView(f.mapping, 0, 5000000, -5000000, &rx, &ry));
    EXPECT_EQ(rx, 10000000);
    EXPECT_EQ(ry, -10000000);
    // Beyond the int range altogether the mapping gives 0.
    ASSERT_TRUE(WindowMapping_WindowToRoomForView(f.mapping, 0, INT32_MAX, INT32_MIN, &rx, &ry));
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
    f.mapping.hasRoom = false;
    WindowMapping_WindowToRoom(f.mapping, INT32_MIN, 7, &rx, &ry);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 7);
}

// An orthographic camera over room (100, 200) .. (100 + 512, 200 + 256),
// top-left origin: normalised (-1, -1) is the view's top-left corner. The
// sizes keep every product exact.
bool Camera(int32_t id, float viewProjection[16], float inverse[16])
{
    if (id == 5) {
        // Every point lands at one place, a hair below a whole x.
        const float flat[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 49.99995f, 49.4f, 0, 1};
        memcpy(viewProjection, flat, sizeof flat);
        memcpy(inverse, flat, sizeof flat);
        return true;
    }
    if (id != 4)
        return false;
    const float forward[16] = {2.0f / 512, 0, 0, 0, 0, 2.0f / 256, 0, 0, 0, 0, 1, 0, -1.390625f, -2.5625f, 0, 1};
    const float back[16] = {256, 0, 0, 0, 0, 128, 0, 0, 0, 0, 1, 0, 356, 328, 0, 1};
    memcpy(viewProjection, forward, sizeof forward);
    memcpy(inverse, back, sizeof back);
    return true;
}

TEST(WindowMapping, CameraOfTheVersionTwoRuntime)
{
    MappingFixture f(800, 600, 400, 300, true);
    f.mapping.version2 = true;
    f.mapping.camera = Camera;
    f.View(0, 0, 0, 0, 0, 0, 0, 400, 300);
    f.ports[0].cameraId = 4;
    int rx = 0;
    int ry = 0;
    ASSERT_TRUE(WindowMapping_WindowToRoomForView(f.mapping, 0, 400, 300, &rx, &ry));
    EXPECT_EQ(rx, 356);
    EXPECT_EQ(ry, 328);
    WindowMapping_WindowToRoom(f.mapping, 0, 0, &rx, &ry);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 200);
    int wx = 0;
    int wy = 0;
    WindowMapping_RoomToWindow(f.mapping, 0, 612, 456, &wx, &wy);
    EXPECT_EQ(wx, 400);
    EXPECT_EQ(wy, 300);
    // The version-2 test is on the port, in surface pixels.
    EXPECT_EQ(WindowMapping_FindViewAt(f.mapping, 799, 599), 0);
    // What the single-precision matrices make a hair short of a whole
    // number is that number; a real fraction is still cut.
    f.ports[0].cameraId = 5;
    ASSERT_TRUE(WindowMapping_WindowToRoomForView(f.mapping, 0, 10, 10, &rx, &ry));
    EXPECT_EQ(rx, 50);
    EXPECT_EQ(ry, 49);
    // A view whose camera is gone maps nothing.
    f.ports[0].cameraId = 9;
    rx = ry = -1;
    EXPECT_FALSE(WindowMapping_WindowToRoomForView(f.mapping, 0, 10, 10, &rx, &ry));
    EXPECT_EQ(rx, -1);
}

TEST(WindowMapping, ViewportRecords)
{
    WindowViewport_InitAll();
    EXPECT_EQ(WindowViewport_ActiveCount(), 0);
    const WindowViewport port = {false, 0, 0, 10, 10, 0, 0, 10, 10, 0.0f, -1};
    WindowViewport_Set(3, port);
    WindowViewport_Set(3, port);
    WindowViewport_Set(31, port);
    WindowViewport_Set(32, port);
    EXPECT_EQ(WindowViewport_ActiveCount(), 2);
    EXPECT_TRUE(WindowViewport_Get(3)->active);
    EXPECT_EQ(WindowViewport_Get(32), nullptr);
    WindowViewport_Clear(3);
    WindowViewport_Clear(3);
    EXPECT_EQ(WindowViewport_ActiveCount(), 1);
    WindowViewport_InitAll();
}

}  // namespace
