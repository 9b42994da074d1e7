// The initial path and timeline state of an instance.
#include <gtest/gtest.h>

#include <cstring>

#include "vm/InstancePathState.h"

namespace {

// Checks that Init sets each listed path and timeline field itself, whatever the memory held
// before.
TEST(InstancePathState, Init)
{
    InstancePathState state;
    // The pattern makes each field start as neither 0, 1 nor -1, so one that Init skipped would
    // fail its check.
    memset(&state, 0x5A, sizeof(state));
    state.Init();
    EXPECT_EQ(state.pathIndex, -1);
    const float zeros[] = {state.pathPosition, state.pathPositionPrevious,     state.pathSpeed,
                           state.pathScale,    state.pathOrientation,          state.pathStartX,
                           state.pathStartY,   state.timelinePositionPrevious, state.timelinePosition};
    for (float zero : zeros)
        EXPECT_EQ(zero, 0.0f);
    EXPECT_EQ(state.pathEndAction, 0);
    EXPECT_EQ(state.timelineIndex, -1);
    EXPECT_EQ(state.timelineSpeed, 1.0f);
}

}  // namespace
