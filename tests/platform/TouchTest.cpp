// A touch's ring of samples: the newest 63 kept, each with its velocity
// against the one before, and the walk back from the newest.
#include <gtest/gtest.h>

#include "platform/Touch.h"

namespace {

TEST(TouchTest, TheRingKeepsTheNewest63SamplesWithTheirVelocities)
{
    CTouch touch;
    EXPECT_TRUE(touch.Empty());
    // One sample every 10 ms, one pixel further each time.
    for (int i = 0; i < 100; ++i)
        Touch_AddSample(&touch, i * 10000, i, 0);
    int kept = 0;
    for (int slot = touch.Newest(); slot >= 0; slot = touch.Before(slot))
        ++kept;
    EXPECT_EQ(kept, 63);
    const TouchSample& newest = touch.history[touch.Newest()];
    EXPECT_EQ(newest.rawX, 99);
    EXPECT_EQ(touch.history[touch.tail].rawX, 37);
    // A pixel in 10 ms: 100 pixels a second, over the dots per inch.
    EXPECT_GT(newest.vx, 0.0f);
    EXPECT_NEAR(newest.vx, 100.0f * newest.x / 99.0f, 1e-4f);
    EXPECT_EQ(newest.vy, 0.0f);

    CTouch fresh;
    Touch_AddSample(&fresh, 5, 3, 4);
    EXPECT_EQ(fresh.history[fresh.Newest()].vx, 0.0f) << "the first sample has no velocity";
    EXPECT_EQ(fresh.Before(fresh.Newest()), -1);
    // Samples at the same time give no velocity either.
    Touch_AddSample(&fresh, 5, 9, 9);
    EXPECT_EQ(fresh.history[fresh.Newest()].vx, 0.0f);
}

}  // namespace
