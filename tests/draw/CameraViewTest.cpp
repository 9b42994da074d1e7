// The cache of cameras pointed at view rectangles: lookups within the
// maths epsilon, and the least recently used slot given up when all 16 are
// taken.
#include <gtest/gtest.h>

#include "draw/CameraCache.h"
#include "draw/RenderCamera.h"
#include "room/Camera.h"
#include "vm/MainLoop.h"

namespace {

// Checks the camera cache by storing cameras with chosen view rectangles and looking them up again
// by position, size and angle. FrameCounter is the clock by which the cache tells how recently a
// slot was used, so the tests set it by hand. Cache and counter are global, and the fixture resets
// both before and after a test.
CCamera CameraAt(float x, float y, float width, float height, float angle)
{
    CCamera camera;
    camera.Init();
    camera.SetViewX(x);
    camera.SetViewY(y);
    camera.SetViewWidth(width);
    camera.SetViewHeight(height);
    camera.SetViewAngle(angle);
    return camera;
}

class CameraCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        CameraCache_Clear();
        FrameCounter = 0;
    }
    void TearDown() override
    {
        CameraCache_Clear();
        FrameCounter = 0;
    }
};

TEST_F(CameraCacheTest, LookupsMatchWithinTheEpsilonOnEveryField)
{
    CameraCache_Store(CameraAt(10, 20, 320, 240, 0));
    struct Case {
        float x, y, width, height, angle;
        bool hit;
    };
    // A difference of 1e-12 in the angle still matches while 0.001 in x does not, so the tolerance
    // lies between them. The misses change one field at a time, which shows that none of the five
    // is left out of the comparison.
    const Case cases[] = {
        {10, 20, 320, 240, 0, true},     {10, 20, 320, 240, 1e-12f, true}, {10.001f, 20, 320, 240, 0, false},
        {10, 20.5f, 320, 240, 0, false}, {10, 20, 321, 240, 0, false},     {10, 20, 320, 241, 0, false},
        {10, 20, 320, 240, 90, false},
    };
    for (const Case& c : cases) {
        const CCamera* found = CameraCache_Find(c.x, c.y, c.width, c.height, c.angle);
        EXPECT_EQ(found != nullptr, c.hit) << c.x << " " << c.y << " " << c.width << " " << c.height << " " << c.angle;
        if (found != nullptr) {
            EXPECT_EQ(found->GetViewWidth(), 320.0f);
        }
    }
}

TEST_F(CameraCacheTest, AFullCacheGivesUpItsLeastRecentlyUsedSlot)
{
    // Fills the slots one frame apart, so camera n was last used in frame n and camera 0 starts as
    // the oldest.
    for (int n = 0; n < CAMERA_CACHE_SLOTS; ++n) {
        FrameCounter = n;
        CameraCache_Store(CameraAt(static_cast<float>(n), 0, 64, 48, 0));
    }
    // Camera 0 is used again, so camera 1 is now the oldest.
    FrameCounter = 100;
    // A successful lookup counts as a use and moves camera 0 from frame 0 to frame 100. Without
    // that, the store below would take its slot.
    ASSERT_NE(CameraCache_Find(0, 0, 64, 48, 0), nullptr);
    FrameCounter = 101;
    CameraCache_Store(CameraAt(500, 0, 64, 48, 0));
    EXPECT_NE(CameraCache_Find(500, 0, 64, 48, 0), nullptr);
    EXPECT_NE(CameraCache_Find(0, 0, 64, 48, 0), nullptr);
    EXPECT_EQ(CameraCache_Find(1, 0, 64, 48, 0), nullptr) << "the least recently used went";
    // One store gives up one slot, so the cameras from 2 on are still there.
    for (int n = 2; n < CAMERA_CACHE_SLOTS; ++n)
        EXPECT_NE(CameraCache_Find(static_cast<float>(n), 0, 64, 48, 0), nullptr) << n;
}

}  // namespace
