// The battle's effects step by step: the burst of four explosions and how
// long it lasts, a beam's 31 steps, a projectile reaching its target, the
// floating text's and the wreck's lifetimes; and what the effects and the
// drawing scripts ask of the drawing built-ins, which stand in as recorders
// here: the floating text's blinking, the outlined text's nine passes, and
// the announcement boxes stacking up over the battle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameRoom.h"
#include "instance/Instance.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace effects_test {

namespace {

namespace N = GameName;
namespace V = GameVar;

// Object indexes the tests pass to the scripts and look instances up by.
constexpr int32_t kProjectile = 29;
constexpr int32_t kFloatingText = 30;
constexpr int32_t kExplosion = 31;
constexpr int32_t kWreck = 32;
constexpr int32_t kBeam = 41;
// Sprite lengths the expected lifetimes are worked out from, at four steps a frame: 8 frames last
// 32 steps and 16 last 64.
constexpr int32_t kExplosionFrames = 8;
constexpr int32_t kWreckFrames = 16;
constexpr int32_t kAnnouncement = 26;
constexpr int32_t kBattle = 27;

// Tests create effects through the game's own scripts and then either advance the whole room with
// Step or call a single event directly. The two drawing built-ins are replaced, so what was drawn
// can be read as text from Calls.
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
    // Takes no target, so tests of beams and projectiles set target_x and target_y on the returned
    // instance before the first step.
    static GameValue Vfx(double x, double y, double depth, double object)
    {
        return Game_RunScript(vtl_Script_vfx, nullptr, nullptr,
                              {Game_Real(x), Game_Real(y), Game_Real(depth), Game_Real(object)});
    }
    // The opening bracket is part of the comparison, so draw_text does not count a built-in whose
    // name merely starts that way.
    static int CallsNamed(const std::string& name)
    {
        int count = 0;
        for (const std::string& call : Calls())
            count += call.compare(0, name.size() + 1, name + "(") == 0 ? 1 : 0;
        return count;
    }
};

TEST_F(Effects, NoEffectCreatesNothing)
{
    // -4 stands for "no object": the script returns -1 instead of an instance.
    GameValue none = Vfx(100, 100, -500, -4);
    EXPECT_EQ(ValueToReal(&none), -1);
    for (int32_t object = 28; object <= 43; ++object)
        EXPECT_TRUE(Instances(object).empty()) << object;
}

TEST_F(Effects, AnExplosionIsABurstOfFourThatEndsWithTheLast)
{
    GameValue last = Vfx(100, 80, -400, kExplosion);
    // The checks by index below rely on this list being in order of creation.
    const std::vector<CInstance*> burst = Instances(kExplosion);
    ASSERT_EQ(burst.size(), 4u);
    EXPECT_EQ(ValueToReal(&last), burst[3]->m_id) << "the result is the fourth";
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The holds are 0, 15, 30 and 45 steps, so the explosions start one after another.
        EXPECT_EQ(OwnReal(burst[k], V::hold), 15.0 * k);
        const double x = Game_GetBuiltinVar(burst[k], N::x).real;
        const double y = Game_GetBuiltinVar(burst[k], N::y).real;
        // Only the first stands exactly on the given point; the others may be shifted by up to 24
        // across and 12 down or up.
        if (k == 0) {
            EXPECT_EQ(x, 100);
            EXPECT_EQ(y, 80);
        }
        EXPECT_LE(std::abs(x - 100), 24);
        EXPECT_LE(std::abs(y - 80), 12);
        EXPECT_EQ(x, static_cast<int>(x)) << "whole offsets";
        EXPECT_EQ(y, static_cast<int>(y));
        EXPECT_EQ(Game_GetBuiltinVar(burst[k], N::depth).real, -400);
    }
    // The first explodes at once; each later one waits its hold, on frame
    // 0, then plays its F frames at four steps a frame.
    Step();
    // A quarter of a frame per step. The fourth has only counted its hold down from 45 to 44 and
    // still shows frame 0.
    EXPECT_EQ(OwnReal(burst[0], V::subimg), 0.25);
    EXPECT_EQ(OwnReal(burst[3], V::subimg), 0);
    EXPECT_EQ(OwnReal(burst[3], V::hold), 44);
    EXPECT_EQ(Game_GetBuiltinVar(burst[3], N::depth).real, -500) << "effects move to -500 on their first step";
    // The last explosion decides: 45 steps of waiting plus 4 * 8 of playing make 77.
    const int lifetime = 45 + 4 * kExplosionFrames;
    // Starts at 2 because one step has already run, and stops after step 76, one short of the end.
    for (int step = 2; step < lifetime; ++step)
        Step();
    EXPECT_EQ(Instances(kExplosion).size(), 1u) << "the last is still playing";
    // Steps 46 to 76 are 31 quarter frames, so the last one stands at 7.75 of 8.
    EXPECT_EQ(OwnReal(burst[3], V::subimg), kExplosionFrames - 0.25);
    Step();
    EXPECT_TRUE(Instances(kExplosion).empty()) << "all gone after " << lifetime << " steps";
}

TEST_F(Effects, ABeamLives31Steps)
{
    GameValue beam = Vfx(100, 100, -450, kBeam);
    ASSERT_EQ(Instances(kBeam).size(), 1u);
    Game_SetSlotOn(beam, V::target_x, Game_Real(300));
    Game_SetSlotOn(beam, V::target_y, Game_Real(120));
    Step();
    CInstance* instance = Find(beam);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(OwnReal(instance, V::duration), 29);
    EXPECT_EQ(OwnReal(instance, V::subimg), 0.5);
    // One step has already been taken, so 30 more make the 31.
    EXPECT_EQ(StepsUntilGone(kBeam, 100), 30);
}

TEST_F(Effects, AProjectileFliesToItsTargetAndVanishesThere)
{
    GameValue onTarget = Vfx(50, 50, -400, kProjectile);
    Game_SetSlotOn(onTarget, V::target_x, Game_Real(50));
    Game_SetSlotOn(onTarget, V::target_y, Game_Real(50));
    // It is removed by its first step, not at creation, so even a shot with no distance to cover
    // exists for one step.
    EXPECT_EQ(StepsUntilGone(kProjectile, 100), 1) << "created on its target";

    // 256 makes the first quarter a whole 64, while the y distance of 2 is already inside the
    // snapping range, so one step shows both rules.
    GameValue shot = Vfx(0, 100, -400, kProjectile);
    Game_SetSlotOn(shot, V::target_x, Game_Real(256));
    Game_SetSlotOn(shot, V::target_y, Game_Real(102));
    Step();
    CInstance* flying = Find(shot);
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(Game_GetBuiltinVar(flying, N::x).real, 64) << "a quarter of the way";
    EXPECT_EQ(Game_GetBuiltinVar(flying, N::y).real, 102) << "within 4 pixels it snaps to the target";
    // 64, 112, 148, 175, 195.25 ... each a quarter closer, until within 4.
    EXPECT_EQ(StepsUntilGone(kProjectile, 100), 14);
}

TEST_F(Effects, TheWreckPlaysItsExplosionOnce)
{
    GameValue wreck = Vfx(200, 100, -550, kWreck);
    CInstance* instance = Find(wreck);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(OwnReal(instance, V::sprite_battle), 4);
    EXPECT_EQ(OwnReal(instance, V::flip), 1);
    // There is no hold before the first frame, so the lifetime is just 4 * 16 = 64 steps.
    EXPECT_EQ(StepsUntilGone(kWreck, 200), 4 * kWreckFrames);
}

TEST_F(Effects, FloatingTextStandsThenBlinksWhileItRises)
{
    GameValue ship = Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(1)});
    Game_RunScript(vtl_Script_vfx_text, nullptr, nullptr, {ship, Game_String("Miss")});
    ASSERT_EQ(Instances(kFloatingText).size(), 1u);
    CInstance* text = Instances(kFloatingText)[0];
    // The timer is set by hand and only the Draw event runs, so each value is tested without the
    // text moving or ending.
    for (int timer = 0; timer <= 60; ++timer) {
        Game_Own(text, V::timer) = Game_Real(timer);
        Calls().clear();
        vtl_Object_oVFX_text_Draw_0(text, text);
        // Solid up to 39; from 40 on, five steps shown and five hidden: 40 to 44 drawn, 45 to 49
        // not, 50 to 54 drawn again.
        const bool shown = timer < 40 || timer % 10 < 5;
        // One visible text is nine draw_text calls: eight for the outline and one for the text
        // itself.
        EXPECT_EQ(CallsNamed("draw_text"), shown ? 9 : 0) << "timer " << timer;
    }
    // Its steps: still for 40, then half a pixel a step, gone on step 61.
    Game_Own(text, V::timer) = Game_Real(0);
    const double y0 = Game_GetBuiltinVar(text, N::y).real;
    int steps = 0;
    while (!Instances(kFloatingText).empty() && steps < 100) {
        vtl_Object_oVFX_text_Step_0(text, text);
        ++steps;
        // The 40th step is the first that lifts the text, so after 39 it has not moved.
        if (steps == 39) {
            EXPECT_EQ(Game_GetBuiltinVar(text, N::y).real, y0);
        }
        // Steps 40 to 45 are six rises of half a pixel, which makes 3.
        if (steps == 45) {
            EXPECT_EQ(Game_GetBuiltinVar(text, N::y).real, y0 - 3);
        }
    }
    EXPECT_EQ(steps, 61);
    // Steps 40 to 60 lift it 21 times, 10.5 pixels in all; the 61st removes it without another
    // rise.
    EXPECT_EQ(Game_GetBuiltinVar(text, N::y).real, y0 - 0.5 * 21);
}

TEST_F(Effects, OutlinedTextDrawsEightNeighboursThenTheTextAndLeavesWhite)
{
    Game_RunScript(vtl_Script_draw_text_outlined, nullptr, nullptr,
                   {Game_Real(10), Game_Real(20), Game_String("Hit"), Game_Real(255), Game_Real(65280)});
    // The outline colour, the last argument, is set first and the text is drawn last, so it lies
    // on top of its outline. The final colour is white, 16777215, which the recorder writes with
    // six significant digits as 1.67772e+07.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "draw_set_colour(65280)", "draw_text(9, 20, \"Hit\")", "draw_text(11, 20, \"Hit\")",
                           "draw_text(10, 19, \"Hit\")", "draw_text(10, 21, \"Hit\")", "draw_text(9, 19, \"Hit\")",
                           "draw_text(11, 21, \"Hit\")", "draw_text(11, 19, \"Hit\")", "draw_text(9, 21, \"Hit\")",
                           "draw_set_colour(255)", "draw_text(10, 20, \"Hit\")", "draw_set_colour(1.67772e+07)"}));
}

TEST_F(Effects, AnnouncementsNeedABattleAndStackUpwards)
{
    // Called before a battle exists, to show that the script then does nothing.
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
    // The base is 20 + 360 / 5 - 16 = 76, where the newest box stands. "Cover" has nothing newer,
    // "Railgun" one newer box and "Lasers" two, so they stand at 76, 58 and 40.
    const double kYs[] = {76 - 36, 76 - 18, 76};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Game_GetBuiltinVar(boxes[k], N::x).real, 330);
        EXPECT_EQ(Game_GetBuiltinVar(boxes[k], N::y).real, kYs[k]) << kTexts[k];
        EXPECT_EQ(Game_GetBuiltinVar(boxes[k], N::depth).real, -150);
        const ScriptValue& text = Game_Own(boxes[k], V::text);
        // Asserted before the text is read, because StringValueText is only meaningful for a
        // string value.
        ASSERT_EQ(text.Kind(), static_cast<uint32_t>(KIND_STRING));
        EXPECT_STREQ(StringValueText(&text), kTexts[k]);
    }
}

}  // namespace

}  // namespace effects_test
