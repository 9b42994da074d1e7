// What the effects and the drawing scripts ask of the drawing built-ins,
// which stand in as recorders here: the floating text's blinking, the
// outlined text's nine passes, and the announcement boxes stacking up over
// the battle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameRoom.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

namespace {

namespace N = GameName;
namespace V = GameVar;

constexpr int32_t kFloatingText = 30;
constexpr int32_t kAnnouncement = 26;
constexpr int32_t kBattle = 27;

class Effects : public GameRoom {
protected:
    void SetUp() override
    {
        GameRoom::SetUp();
        StandIn("draw_text");
        StandIn("draw_set_colour");
    }

    static GameValue Create(int32_t object, double x, double y)
    {
        return Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                         {Game_Real(x), Game_Real(y), Game_Real(0), Game_Real(object)});
    }
    static int CallsNamed(const std::string& name)
    {
        int count = 0;
        for (const std::string& call : Calls())
            count += call.compare(0, name.size() + 1, name + "(") == 0 ? 1 : 0;
        return count;
    }
};

TEST_F(Effects, FloatingTextStandsThenBlinksWhileItRises)
{
    GameValue ship = Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(1)});
    Game_RunScript(vtl_Script_vfx_text, nullptr, nullptr, {ship, Game_String("Miss")});
    ASSERT_EQ(Instances(kFloatingText).size(), 1u);
    CInstance* text = Instances(kFloatingText)[0];
    for (int timer = 0; timer <= 60; ++timer) {
        Game_Own(text, V::timer) = Game_Real(timer);
        Calls().clear();
        vtl_Object_oVFX_text_Draw_0(text, text);
        const bool shown = timer < 40 || timer % 10 < 5;
        EXPECT_EQ(CallsNamed("draw_text"), shown ? 9 : 0) << "timer " << timer;
    }
    // Its steps: still for 40, then half a pixel a step, gone on step 61.
    Game_Own(text, V::timer) = Game_Real(0);
    const double y0 = Game_GetBuiltinVar(text, N::y).real;
    int steps = 0;
    while (!Instances(kFloatingText).empty() && steps < 100) {
        vtl_Object_oVFX_text_Step_0(text, text);
        ++steps;
        if (steps == 39) {
            EXPECT_EQ(Game_GetBuiltinVar(text, N::y).real, y0);
        }
        if (steps == 45) {
            EXPECT_EQ(Game_GetBuiltinVar(text, N::y).real, y0 - 3);
        }
    }
    EXPECT_EQ(steps, 61);
    EXPECT_EQ(Game_GetBuiltinVar(text, N::y).real, y0 - 0.5 * 21);
}

TEST_F(Effects, OutlinedTextDrawsEightNeighboursThenTheTextAndLeavesWhite)
{
    Game_RunScript(vtl_Script_draw_text_outlined, nullptr, nullptr,
                   {Game_Real(10), Game_Real(20), Game_String("Hit"), Game_Real(255), Game_Real(65280)});
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "draw_set_colour(65280)", "draw_text(9, 20, \"Hit\")", "draw_text(11, 20, \"Hit\")",
                           "draw_text(10, 19, \"Hit\")", "draw_text(10, 21, \"Hit\")", "draw_text(9, 19, \"Hit\")",
                           "draw_text(11, 21, \"Hit\")", "draw_text(11, 19, \"Hit\")", "draw_text(9, 21, \"Hit\")",
                           "draw_set_colour(255)", "draw_text(10, 20, \"Hit\")", "draw_set_colour(1.67772e+07)"}));
}

TEST_F(Effects, AnnouncementsNeedABattleAndStackUpwards)
{
    Game_RunScript(vtl_Script_textbox_attack, nullptr, nullptr, {Game_String("Lasers")});
    EXPECT_TRUE(Instances(kAnnouncement).empty()) << "no battle, no box";

    Create(kBattle, 10, 20);
    for (const char* name : {"Lasers", "Railgun", "Cover"})
        Game_RunScript(vtl_Script_textbox_attack, nullptr, nullptr, {Game_String(name)});
    const std::vector<CInstance*> boxes = Instances(kAnnouncement);
    ASSERT_EQ(boxes.size(), 3u);
    // The base: 320 right of the battle, a fifth of 360 below it less a
    // tile; each older box one box height (16) plus 2 higher per newer one.
    const char* const kTexts[] = {"Lasers", "Railgun", "Cover"};
    const double kYs[] = {76 - 36, 76 - 18, 76};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Game_GetBuiltinVar(boxes[k], N::x).real, 330);
        EXPECT_EQ(Game_GetBuiltinVar(boxes[k], N::y).real, kYs[k]) << kTexts[k];
        EXPECT_EQ(Game_GetBuiltinVar(boxes[k], N::depth).real, -150);
        const ScriptValue& text = Game_Own(boxes[k], V::text);
        ASSERT_EQ(text.Kind(), static_cast<uint32_t>(KIND_STRING));
        EXPECT_STREQ(StringValueText(&text), kTexts[k]);
    }
}

}  // namespace
