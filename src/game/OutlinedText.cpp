// Text with a one-pixel outline: drawn at the eight neighbouring positions
// in the outline colour, then in place in the text colour, in the current
// font, alignment and alpha. The draw colour is left white.
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "vm/Results.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;

void vtl_Script_draw_text_outlined(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                   ScriptValue** args)
{
    GameFrame frame("vtl_Script_draw_text_outlined");
    Result_SetReal(result, 0);
    const GameValue x = Game_Arg(argCount, args, 0);
    const GameValue y = Game_Arg(argCount, args, 1);
    const GameValue text = Game_Arg(argCount, args, 2);
    const GameValue textColour = Game_Arg(argCount, args, 3);
    const GameValue outlineColour = Game_Arg(argCount, args, 4);
    frame.Line(1);
    Game_Call(self, other, B::draw_set_colour, {outlineColour});
    static const int kOffsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    int32_t line = 2;
    for (const auto& offset : kOffsets) {
        frame.Line(line++);
        Game_Call(self, other, B::draw_text, {GameValue(x + offset[0]), GameValue(y + offset[1]), text});
    }
    frame.Line(line++);
    Game_Call(self, other, B::draw_set_colour, {textColour});
    frame.Line(line++);
    Game_Call(self, other, B::draw_text, {x, y, text});
    frame.Line(line);
    Game_Call(self, other, B::draw_set_colour, {Game_Real(GameColour::White)});
}
