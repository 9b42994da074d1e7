// The battle's effect animations: vfx creates the effect of an action (a
// burst of four explosions for oVFX_explosion1), and the oVFX family plays
// its sprite once, after waiting `hold` steps, and destroys itself. The wreck
// (oVFX_explosion2) shows the lost ship under its explosion until frame 12.
#include "draw/GraphicsDirect.h"
#include "ds/MathFunctions.h"
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameObjects.h"
#include "instance/EventFunctions.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kNoEffect = -4;

}  // namespace

void vtl_Script_vfx(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_vfx");
    Result_SetReal(result, 0);
    const GameValue x = Game_Arg(argCount, args, 0);
    const GameValue y = Game_Arg(argCount, args, 1);
    const GameValue depth = Game_Arg(argCount, args, 2);
    const GameValue object = Game_Arg(argCount, args, 3);
    frame.Line(1);
    if (Game_Equal(object, Game_Real(kNoEffect))) {
        Result_SetReal(result, -1);
        return;
    }
    frame.Line(3);
    if (Game_Equal(object, Game_Real(GameObjectIndex::Explosion))) {
        // Four explosions 15 steps apart; the caller waits for the last.
        GameValue burst;
        for (int32_t k = 0; k < 4; ++k) {
            frame.Line(4 + 2 * k);
            GameValue at_x = x;
            GameValue at_y = y;
            if (k > 0) {
                // The horizontal offset is drawn before the vertical one.
                const int32_t dx = Direct_irandom_range(-24, 24);
                const int32_t dy = Direct_irandom_range(-12, 12);
                at_x = GameValue(x + static_cast<double>(dx));
                at_y = GameValue(y + static_cast<double>(dy));
            }
            burst = Game_Call(self, other, B::instance_create_depth, {at_x, at_y, depth, object});
            frame.Line(5 + 2 * k);
            Game_SetSlotOn(burst, V::hold, Game_Real(15 * k));
        }
        frame.Line(12);
        *result = burst;
        return;
    }
    frame.Line(14);
    *result = Game_Call(self, other, B::instance_create_depth, {x, y, depth, object});
}

void vtl_Object_oVFX_Create_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oVFX_Create_0");
    frame.Line(1);
    Game_Own(self, V::spdimg) = Game_Real(0.25);
    frame.Line(2);
    Game_Own(self, V::subimg) = Game_Real(0);
    frame.Line(3);
    Game_Own(self, V::flip) = Game_Real(1);
    frame.Line(4);
    Game_Own(self, V::hold) = Game_Real(0);
}

void vtl_Object_oVFX_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_Step_0");
    // Both tests read hold before it changes, so the effect first animates
    // on the step after the one that brings hold to 0.
    frame.Line(1);
    if (Game_Equal(Game_Own(self, V::hold), Game_Real(0))) {
        frame.Line(2);
        Game_Own(self, V::subimg) += GameValue(Game_Own(self, V::spdimg) * Game_Global(V::game_speed));
    }
    frame.Line(4);
    if (Game_Greater(Game_Own(self, V::hold), Game_Real(0))) {
        frame.Line(5);
        Game_Own(self, V::hold) -= Game_Real(1);
    }
    frame.Line(7);
    if (Game_GreaterEqual(Game_Own(self, V::subimg), Game_GetBuiltinVar(self, N::image_number))) {
        frame.Line(8);
        Compiled_InstanceDestroy(self, other, 0, nullptr);
    }
    frame.Line(10);
    Game_SetBuiltinVar(self, N::depth, Game_Real(GAME_EFFECT_DEPTH));
}

void vtl_Object_oVFX_Draw_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oVFX_Draw_0");
    frame.Line(1);
    if (!Game_Equal(Game_Own(self, V::hold), Game_Real(0)))
        return;
    frame.Line(2);
    DrawSpriteExtDirect(self, Game_Int(Game_GetBuiltinVar(self, N::sprite_index)),
                        Game_ToInt32(ValueToReal(&Game_Own(self, V::subimg))),
                        Game_Number(Game_GetBuiltinVar(self, N::x)), Game_Number(Game_GetBuiltinVar(self, N::y)),
                        Game_Number(Game_Own(self, V::flip)), Game_Number(Game_GetBuiltinVar(self, N::image_yscale)),
                        Game_Number(Game_GetBuiltinVar(self, N::image_angle)), GameColour::WhiteWord, 1.0f);
}

void vtl_Object_oVFX_explosion1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_explosion1_Create_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
    // Always drawn, though vfx sets the burst's holds itself.
    frame.Line(2);
    Game_Own(self, V::hold) = Game_Real(Direct_irandom_range(15, 60));
}

void vtl_Object_oVFX_explosion2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_explosion2_Create_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
    frame.Line(2);
    Game_Own(self, V::sprite_battle) = Game_Real(4);
    frame.Line(3);
    Game_Own(self, V::flip) = Game_Real(1);
}

void vtl_Object_oVFX_explosion2_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_explosion2_Draw_0");
    frame.Line(1);
    // The lost ship at its own place (the wreck stands 10 pixels above it)
    // until the explosion reaches frame 12.
    if (Game_Less(Game_Own(self, V::subimg), Game_Real(12))) {
        frame.Line(2);
        DrawSpriteExtDirect(self, Game_Int(Game_Own(self, V::sprite_battle)), 0,
                            Game_Number(Game_GetBuiltinVar(self, N::x)),
                            Game_Number(GameValue(Game_GetBuiltinVar(self, N::y) + 10)),
                            Game_Number(Game_Own(self, V::flip)), 1.0f, 0.0f, GameColour::WhiteWord, 1.0f);
    }
    frame.Line(4);
    Direct_event_inherited(self, other);
}
