// The map's backdrop under a battle, through the whole program: once a
// battle is ready and its opaque backdrop, drawn after the manager, covers
// the whole view, the manager draws none of its four layers (they would be
// painted over); in every other case it draws them. The battle is begun as
// the game begins one, and the manager's draw event runs as a frame runs it,
// with the view's visible region set.
#include <gtest/gtest.h>

#include <cstdint>

#include "e2e/GamePlay.h"
#include "game/BattleRoutines.h"
#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "render/GraphicsView.h"
#include "render/VertexBuilder.h"
#include "vm/ValueConvert.h"

namespace {

namespace V = GameVar;

constexpr int32_t kGameManager = 3;
constexpr int32_t kBattle = 27;

using GameBattleBackdrop = GamePlay;

// The batch requests the manager's draw event makes over a visible region.
uint64_t BackdropRequests(CInstance* manager, const IntRect& visible)
{
    Graphics_SetVisibleRect(visible);
    const uint64_t before = VertexBuilder_GetStats().requests;
    vtl_Object_oGame_Manager_Draw_0(manager, manager);
    return VertexBuilder_GetStats().requests - before;
}

TEST_F(GameBattleBackdrop, TheMapsLayersAreLeftOutOnlyUnderABattleCoveringTheView)
{
    CloseControls();
    Start();
    RunTo(kClosedStep);
    CInstance* manager = Only(kGameManager);
    ASSERT_NE(manager, nullptr);
    const IntRect room = {0, 0, 640, 360};
    EXPECT_GE(BackdropRequests(manager, room), 4u) << "the map shows its four layers";

    Game_RunScript(vtl_Script_start_encounter, manager, manager, {Game_Real(0)});
    int step = kClosedStep;
    while (step < kClosedStep + 600 && Own(manager, V::battle_ready) == 0)
        RunTo(++step);
    ASSERT_EQ(Own(manager, V::battle_ready), 1) << "the battle is revealed";
    CInstance* battle = Only(kBattle);
    ASSERT_NE(battle, nullptr);
    ASSERT_LT(battle->m_depth, manager->m_depth) << "the battle draws after the manager";

    struct Case {
        const char* name;
        float battleX, battleY;
        IntRect visible;
        bool ready;
        bool battleVisible;
        bool battleFirst;
        bool drawn;
    };
    const Case kCases[] = {
        {"the battle over the whole room", 0, 0, room, true, true, false, false},
        {"the battle over a view inside it", 0, 0, {100, 40, 400, 300}, true, true, false, false},
        {"the battle one pixel right of the view", 1, 0, room, true, true, false, true},
        {"the battle one pixel below the view's top", 0, 1, room, true, true, false, true},
        {"a view reaching past the battle's right edge", 0, 0, {0, 0, 641, 360}, true, true, false, true},
        {"a view reaching past the battle's bottom edge", 0, 0, {0, 0, 640, 361}, true, true, false, true},
        {"the battle not yet ready", 0, 0, room, false, true, false, true},
        {"the battle invisible", 0, 0, room, true, false, false, true},
        {"the battle drawn before the manager", 0, 0, room, true, true, true, true},
    };
    const float battleDepth = battle->m_depth;
    for (const Case& c : kCases) {
        battle->SetPosition(c.battleX, c.battleY);
        battle->m_depth = c.battleFirst ? manager->m_depth + 1 : battleDepth;
        SetOwn(manager, V::battle_ready, c.ready ? 1 : 0);
        if (c.battleVisible)
            battle->m_instanceFlags |= INSTANCE_VISIBLE;
        else
            battle->m_instanceFlags &= ~INSTANCE_VISIBLE;
        const uint64_t requests = BackdropRequests(manager, c.visible);
        if (c.drawn)
            EXPECT_GE(requests, 4u) << c.name;
        else
            EXPECT_EQ(requests, 0u) << c.name;
    }
    battle->SetPosition(0, 0);
    battle->m_depth = battleDepth;
    battle->m_instanceFlags |= INSTANCE_VISIBLE;
    SetOwn(manager, V::battle_ready, 1);
    VertexBuilder_Flush();
}

}  // namespace
