// apply_mask draws a picture only inside a shape drawn just before it, in
// three calls around the two drawings:
//   0: blending off and only alpha written; the screen's alpha cleared to 0,
//      so the shape drawn next leaves alpha 1 wherever it covers;
//   1: all channels written again, blending by the target's alpha (source
//      times destination alpha, target times its inverse), alpha test on;
//   other: alpha test off and the normal blend mode.
// The state is the runtime's and stays as left: after 0, 1, 2 the draw
// colour is black and the alpha 1.
#include "draw/DrawPrimitives.h"
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

constexpr double kDestAlpha = 7;
constexpr double kInvDestAlpha = 8;
constexpr double kNormal = 0;

}  // namespace

void vtl_Script_apply_mask(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_apply_mask");
    Result_SetReal(result, 0);
    const GameValue step = Game_Arg(argCount, args, 0);
    const GameValue no = Game_Real(0);
    const GameValue yes = Game_Real(1);
    frame.Line(1);
    if (Game_Equal(step, Game_Real(0))) {
        frame.Line(2);
        Game_Call(self, other, B::gpu_set_blendenable, {no});
        frame.Line(3);
        Game_Call(self, other, B::gpu_set_colorwriteenable, {no, no, no, yes});
        frame.Line(4);
        Draw_SetAlpha(0.0f);
        frame.Line(5);
        Draw_Rectangle(0.0f, 0.0f, static_cast<float>(ValueToReal(&Game_Global(V::screen_w))),
                       static_cast<float>(ValueToReal(&Game_Global(V::screen_h))), false);
        frame.Line(6);
        Draw_SetAlpha(1.0f);
        frame.Line(7);
        Draw_SetColour(0);
    } else if (Game_Equal(step, Game_Real(1))) {
        frame.Line(10);
        Game_Call(self, other, B::gpu_set_blendenable, {yes});
        frame.Line(11);
        Game_Call(self, other, B::gpu_set_colorwriteenable, {yes, yes, yes, yes});
        frame.Line(12);
        Game_Call(self, other, B::gpu_set_blendmode_ext, {Game_Real(kDestAlpha), Game_Real(kInvDestAlpha)});
        frame.Line(13);
        Game_Call(self, other, B::gpu_set_alphatestenable, {yes});
    } else {
        frame.Line(16);
        Game_Call(self, other, B::gpu_set_alphatestenable, {no});
        frame.Line(17);
        Game_Call(self, other, B::gpu_set_blendmode, {Game_Real(kNormal)});
    }
}
