// Collisions and motion in the running frame step: Collision events every
// step for a touching pair (with the collision tree and without), friction
// in the movement pass, End Of Path on every lap, a solid wall that stops a
// ship where it was, and a sprite's box for Outside Room.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/RecordedGame.h"
#include "instance/Instance.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collision_step_test {

namespace {

std::string Game(const std::string& frame, bool version2)
{
    std::string game = std::string("game name=\"Hits\" width=320 height=200") + (version2 ? " v2=1" : "") + "\ncode\n";
    game += RecordedGame_Entry("ship_rock", "hit rock") + RecordedGame_Entry("ship_wall", "hit wall") +
            RecordedGame_Entry("ship_path", "path end") + RecordedGame_Entry("ship_out", "outside");
    game += "end\nsprite spr file=" + frame + " frames=1 width=16 height=16 bbox_mode=1\n";
    game += R"(path p_line kind=0 closed=0
    point 0 0 100
    point 8 0 100
end
object o_rock sprite=0
end
object o_wall sprite=0 solid=1
end
object o_ship sprite=0
    event collision o_rock code=ship_rock
    event collision o_wall code=ship_wall
    event other 8 code=ship_path
    event other 0 code=ship_out
end
room rm_one width=320 height=200 speed=60
    instance o_ship x=0 y=0
    instance o_rock x=10 y=10
    instance o_ship x=100 y=100
    instance o_wall x=130 y=100
end
)";
    return game;
}

CInstance* Nth(int n)
{
    CInstance* instance = RoomActiveInstances.first;
    while (instance != nullptr && n-- > 0)
        instance = instance->m_nextInRoom;
    return instance;
}

class CollisionStepTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { m_frame = RecordedGame_WriteFrame(); }
    void TearDown() override { unlink(m_frame.c_str()); }
    std::string m_frame;
};

TEST_P(CollisionStepTest, TouchingPairsSolidWallsFrictionAndPaths)
{
    RecordedGame_Texts().clear();
    RecordedGame_Register();
    GameRun run;
    run.WriteGame(Game(m_frame, GetParam()).c_str());
    run.Start();
    CInstance* ship = Nth(0);
    CInstance* blocked = Nth(2);
    ASSERT_NE(blocked, nullptr);
    ASSERT_EQ(blocked->m_x, 100);

    // The ship at 0, 0 touches the rock every step; the second ship runs
    // into the wall and is put back where the step began.
    blocked->SetHSpeed(20);
    ASSERT_EQ(run.Frames(3), 3);
    // The order of the pairs within a step is the tree's or the pair list's.
    std::vector<std::string>& texts = RecordedGame_Texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"hit rock", "hit rock", "hit rock", "hit wall", "hit wall", "hit wall"}));
    EXPECT_EQ(blocked->m_x, 100) << "stopped by the solid wall";

    // Friction 1 on hspeed 4: x 0, 3, 5, 6, 6.
    RecordedGame_Texts().clear();
    blocked->SetHSpeed(0);
    blocked->SetPosition(20, 150);
    blocked->SetHSpeed(4);
    blocked->m_friction = 1;
    std::vector<float> xs;
    for (int n = 0; n < 4; ++n) {
        run.Frames(1);
        xs.push_back(blocked->m_x - 20);
    }
    EXPECT_EQ(xs, (std::vector<float>{3, 5, 6, 6}));

    // A path 8 long at speed 4 restarting at its end: End Of Path each lap.
    RecordedGame_Texts().clear();
    ship->SetPosition(200, 50);
    ship->StartPath(0, 4, 1, 0, true, 1);
    run.Frames(4);
    EXPECT_EQ(RecordedGame_Texts(), (std::vector<std::string>{"path end", "path end"}));

    // Leaving the room by its box: Outside Room once.
    RecordedGame_Texts().clear();
    ship->StartPath(-1, 0, 1, 0, false, 0);
    ship->SetPosition(330, 50);
    run.Frames(2);
    EXPECT_EQ(RecordedGame_Texts(), (std::vector<std::string>{"outside"}));
    EXPECT_EQ(run.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runtimes, CollisionStepTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("CollisionTree") : std::string("PairList");
                         });

}  // namespace

}  // namespace collision_step_test
