// The battle's announcement box (oTextbox_attack) and textbox_attack, which
// opens one: every box still shown moves up by its own height plus 2
// pixels, and the new one takes the base place, a fifth of the screen below
// the battle controller's position less a tile and half the screen to its
// right. A box plays its frames forward to open, shows its text for
// `duration` steps, plays them back to close and destroys itself; its text
// shows only while it is fully open, and it goes with the battle.
#include <cmath>

#include "draw/GraphicsDirect.h"
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameObjects.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr double kAnnouncementDepth = -150;

}  // namespace

void vtl_Script_textbox_attack(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_textbox_attack");
    Result_SetReal(result, 0);
    const GameValue text = Game_Arg(argCount, args, 0);
    frame.Line(1);
    if (!Compiled_InstanceExists(self, other, GameObjectIndex::Battle))
        return;
    frame.Line(2);
    Game_With(self, other, GameObjectIndex::TextboxAttack, [&frame](CInstance* box, CInstance*) {
        frame.Line(3);
        const GameValue height = Game_GetBuiltinVar(box, N::sprite_height) + 2;
        Game_SetBuiltinVar(box, N::y, GameValue(Game_GetBuiltinVar(box, N::y) - height));
    });
    frame.Line(5);
    const GameValue halfWidth = Game_Global(V::screen_w) / 2.0;
    const GameValue fifthHeight = Game_Global(V::screen_h) / 5.0;
    const GameValue x = Game_GetBuiltinVarOf(GameObjectIndex::Battle, N::x) + halfWidth;
    const GameValue below = Game_GetBuiltinVarOf(GameObjectIndex::Battle, N::y) + fifthHeight;
    const GameValue y = below - Game_Global(V::tile);
    const GameValue box = Game_Call(self, other, B::instance_create_depth,
                                    {x, y, Game_Real(kAnnouncementDepth), Game_Real(GameObjectIndex::TextboxAttack)});
    frame.Line(6);
    Game_SetSlotOn(box, V::text, text);
}

void vtl_Object_oTextbox_attack_Create_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oTextbox_attack_Create_0");
    frame.Line(1);
    Game_Own(self, V::frame_displayed) = Game_Real(0);
    Game_Own(self, V::anim_spd) = Game_Real(0.5);
    Game_Own(self, V::duration) = Game_Real(120);
    Game_Own(self, V::appear) = Game_Real(1);
    Game_Own(self, V::disappear) = Game_Real(0);
    Game_Own(self, V::text) = Game_String("");
}

void vtl_Object_oTextbox_attack_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_attack_Step_0");
    ScriptValue& shown = Game_Own(self, V::frame_displayed);
    const GameValue last = Game_GetBuiltinVar(self, N::image_number) - 1;
    frame.Line(1);
    if (Game_True(Game_Own(self, V::appear))) {
        shown += Game_Own(self, V::anim_spd);
        if (Game_Greater(shown, last)) {
            shown = last;
            Game_Own(self, V::appear) = Game_Real(0);
        }
    }
    frame.Line(8);
    if (!Game_True(Game_Own(self, V::appear)) && !Game_True(Game_Own(self, V::disappear)))
        Game_Own(self, V::duration) -= Game_Real(1);
    frame.Line(10);
    if (Game_LessEqual(Game_Own(self, V::duration), Game_Real(0)) && !Game_True(Game_Own(self, V::disappear)))
        Game_Own(self, V::disappear) = Game_Real(1);
    frame.Line(12);
    if (Game_True(Game_Own(self, V::disappear))) {
        shown -= Game_Own(self, V::anim_spd);
        if (Game_LessEqual(shown, Game_Real(0))) {
            Compiled_InstanceDestroy(self, other, 0, nullptr);
            return;
        }
    }
    frame.Line(17);
    if (!Compiled_InstanceExists(self, other, GameObjectIndex::Battle))
        Compiled_InstanceDestroy(self, other, 0, nullptr);
}

void vtl_Object_oTextbox_attack_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_attack_Draw_0");
    frame.Line(1);
    const GameValue x = Game_GetBuiltinVar(self, N::x);
    const GameValue y = Game_GetBuiltinVar(self, N::y);
    // The frame is fractional; the sprite drawing takes its whole part.
    const double shown = std::trunc(ValueToReal(&Game_Own(self, V::frame_displayed)));
    DrawSpriteDirect(self, Game_Int(Game_GetBuiltinVar(self, N::sprite_index)), static_cast<int32_t>(shown),
                     static_cast<float>(ValueToReal(&x)), static_cast<float>(ValueToReal(&y)));
    frame.Line(2);
    if (Game_True(Game_Own(self, V::appear)) || Game_True(Game_Own(self, V::disappear)) ||
        !Compiled_InstanceExists(self, other, GameObjectIndex::Battle))
        return;
    frame.Line(3);
    DrawSetHAlignDirect(1);
    Game_Call(self, other, B::draw_set_colour, {Game_Real(GameColour::White)});
    frame.Line(4);
    const GameValue textX = Game_GetBuiltinVarOf(GameObjectIndex::Battle, N::x) + x;
    Game_Call(self, other, B::draw_text, {textX, GameValue(y - 4), Game_Own(self, V::text)});
}
