// Motion planning in the running program: a game's create event makes a grid
// with a wall of two cells, finds a route round it into a new path and
// sends its instance along that path; its draw event draws the grid, blocked
// cells red and free cells green.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/GameRun.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "instance/MPGrid.h"
#include "render/Display.h"
#include "render/GraphicsReadback.h"

namespace {

// Grid 0: 4 by 3 cells of 16 from the origin, cells (1, 0) and (1, 1)
// blocked. Path 0 (the game has none of its own) runs from (8, 8) to
// (56, 8) round them, diagonals allowed, and the walker follows it at speed
// 4, absolute.
const char* const kGridGame = R"(
game name="Planner" width=64 height=48
code
.entry walker_create
    push.i.i 16
    conv.i.v
    push.i.i 16
    conv.i.v
    push.i.i 3
    conv.i.v
    push.i.i 4
    conv.i.v
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i mp_grid_create 6
    popz.v
    push.i.i 0
    conv.i.v
    push.i.i 1
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i mp_grid_add_cell 3
    popz.v
    push.i.i 1
    conv.i.v
    push.i.i 1
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i mp_grid_add_cell 3
    popz.v
    call.i path_add 0
    popz.v
    push.i.i 1
    conv.i.v
    push.i.i 8
    conv.i.v
    push.i.i 56
    conv.i.v
    push.i.i 8
    conv.i.v
    push.i.i 8
    conv.i.v
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i mp_grid_path 7
    popz.v
    push.i.i 1
    conv.i.v
    push.i.i 0
    conv.i.v
    push.i.i 4
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i path_start 4
    popz.v
    exit.i
.entry walker_draw
    push.i.i 0
    conv.i.v
    call.i mp_grid_draw 1
    popz.v
    exit.i
end
object o_walker
    event create code=walker_create
    event draw 0 code=walker_draw
end
room rm_grid width=64 height=48 speed=60
    instance o_walker x=8 y=8
end
)";

TEST(MotionPlanningGameTest, AnInstanceWalksTheGridsRouteAndTheGridIsDrawn)
{
    GameRun run;
    run.WriteGame(kGridGame);
    run.Start();
    EXPECT_EQ(MPGrid_Count(), 1);
    CInstance* walker = RoomActiveInstances.first;
    ASSERT_NE(walker, nullptr);
    float lowest = walker->m_y;
    for (int frame = 0; frame < 60 && run.Frames(1) == 1; ++frame)
        lowest = std::max(lowest, walker->m_y);
    EXPECT_EQ(walker->m_x, 56) << "at the goal";
    EXPECT_EQ(walker->m_y, 8);
    EXPECT_EQ(lowest, 40) << "round the wall through the bottom row's centres";
    EXPECT_EQ(Graphics_GetPixel(20, 4), 0xFF0000FFu) << "a blocked cell";
    EXPECT_EQ(Graphics_GetPixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(Graphics_GetPixel(4, 40), 0xFF008000u) << "a free cell";
    EXPECT_EQ(Graphics_GetPixel(60, 4), 0xFF008000u);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(MPGrid_Count(), 0) << "the grids go with the game";
}

}  // namespace
