// A beam between two points for 31 steps: its two end sprites cycle four
// frames, and its width and the ends' scale follow the sine of the time
// left, never below 1 pixel wide nor scale 0.5.
#include "draw/GraphicsDirect.h"
#include "ds/MathFunctions.h"
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kBeamEndSprite = 43;

}  // namespace

// Sets up the countdown and the sprite clock that Step advances and Draw reads. Draw divides by
// duration_max, so it must stay nonzero.
void vtl_Object_oVFX_laser_Create_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oVFX_laser_Create_0");
    frame.Line(1);
    Game_Own(self, V::duration_max) = Game_Real(30);
    frame.Line(2);
    Game_Own(self, V::duration) = Game_Own(self, V::duration_max);
    frame.Line(3);
    // Step and Draw give -1 no special meaning: until other code sets the target, the far end is
    // drawn at (-1, -1).
    Game_Own(self, V::target_x) = Game_Real(-1);
    frame.Line(4);
    Game_Own(self, V::target_y) = Game_Real(-1);
    frame.Line(5);
    Game_Own(self, V::subimg) = Game_Real(0);
    frame.Line(6);
    Game_Own(self, V::subspd) = Game_Real(0.5);
}

void vtl_Object_oVFX_laser_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_laser_Step_0");
    frame.Line(1);
    Game_Own(self, V::duration) -= Game_Real(1);
    frame.Line(2);
    Game_Own(self, V::subimg) += Game_Own(self, V::subspd);
    frame.Line(3);
    // At 0.5 a step, subimg reaches 4 on the eighth step and restarts, so each frame lasts two
    // steps.
    if (Game_GreaterEqual(Game_Own(self, V::subimg), Game_Real(4))) {
        frame.Line(4);
        Game_Own(self, V::subimg) = Game_Real(0);
    }
    frame.Line(6);
    // Zero still counts as alive, which gives Draw one last pass with a share of exactly 0.
    if (Game_Less(Game_Own(self, V::duration), Game_Real(0))) {
        frame.Line(7);
        Compiled_InstanceDestroy(self, other, 0, nullptr);
    }
}

void vtl_Object_oVFX_laser_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_laser_Draw_0");
    frame.Line(1);
    const GameValue share = Game_Own(self, V::duration) / Game_Own(self, V::duration_max);
    // The share falls from 1 to 0 and is taken as radians, so the strength only falls, from about
    // 0.84 to 0, without a rise first. The scale thus shrinks from about 1.34 to 0.5.
    const GameValue strength = Game_Call(self, other, B::sin, {share});
    frame.Line(2);
    Game_Call(self, other, B::draw_set_colour, {Game_Real(GameColour::WhiteWord)});
    frame.Line(3);
    const float scale = static_cast<float>(0.5 + ValueToReal(&strength));
    const int32_t image = Game_ToInt32(ValueToReal(&Game_Own(self, V::subimg)));
    const GameValue x = Game_GetBuiltinVar(self, N::x);
    const GameValue y = Game_GetBuiltinVar(self, N::y);
    DrawSpriteExtDirect(self, kBeamEndSprite, image, Game_Number(x), Game_Number(y), scale, scale, 0.0f,
                        GameColour::WhiteWord, 1.0f);
    frame.Line(4);
    DrawSpriteExtDirect(self, kBeamEndSprite, image, Game_Number(Game_Own(self, V::target_x)),
                        Game_Number(Game_Own(self, V::target_y)), scale, scale, 0.0f, GameColour::WhiteWord, 1.0f);
    frame.Line(5);
    GameValue one = Game_Real(1);
    // At full share the line is about 8.4 pixels wide. From a duration of 3 down, 10 * sin(0.1) is
    // just under 1, so the floor of 1 takes over.
    GameValue wide = Game_Real(10 * ValueToReal(&strength));
    ScriptValue* widths[] = {&one, &wide};
    GameValue width;
    Direct_max(&width, 2, widths);
    // Drawn after both end sprites, so the line lies over them. It takes the colour set above,
    // while the sprites are passed theirs directly.
    Game_Call(self, other, B::draw_line_width, {x, y, Game_Own(self, V::target_x), Game_Own(self, V::target_y), width});
}
