// The floating battle text over a ship: it stands still for two thirds of
// its 60 steps, then rises half a pixel a step while it blinks (five steps
// shown, five hidden), and is gone on step 61.
#include <cmath>

#include "draw/GraphicsDirect.h"
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "instance/EventFunctions.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace N = GameName;
namespace V = GameVar;
namespace B = GameBuiltin;

namespace {

// Spawns a battle text over a unit and runs its whole life through a script and three events. The
// script places the object and then hands it its text. Create sets the clock to 0 and fills in the
// defaults that Step and Draw read back from the same instance. Step moves the clock, raises the
// text and ends it, while Draw uses the clock only to decide whether to show it. Both take the
// turning point from TwoThirds, so rising and blinking start together.
constexpr int32_t kTextObject = 30;
constexpr double kTextDepth = -550;

// Where the text starts to rise and blink: duration * 2 / 3.
GameValue TwoThirds(const ScriptValue& duration)
{
    // Multiplying first keeps the usual case exact: 60 gives 120, then 40.
    const GameValue twice = duration * 2;
    return GameValue(twice / 3.0);
}

}  // namespace

void vtl_Script_vfx_text(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_vfx_text");
    Result_SetReal(result, 0);
    const GameValue unit = Game_Arg(argCount, args, 0);
    const GameValue text = Game_Arg(argCount, args, 1);
    frame.Line(1);
    const GameValue x = Game_GetBuiltinVarOf(Game_Int(unit), N::x);
    const GameValue lift = Game_Global(V::tile) * 2;
    const GameValue y = Game_GetBuiltinVarOf(Game_Int(unit), N::y) - lift;
    const GameValue created =
        Game_Call(self, other, B::instance_create_depth, {x, y, Game_Real(kTextDepth), Game_Real(kTextObject)});
    frame.Line(2);
    // Create has already run inside the creation call and left "debug" in this slot, so the real
    // text must be written afterwards.
    Game_SetSlotOn(created, V::text, text);
}

void vtl_Object_oVFX_text_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_text_Create_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
    frame.Line(2);
    Game_Own(self, V::timer) = Game_Real(0);
    frame.Line(3);
    Game_Own(self, V::duration) = Game_Real(60);
    frame.Line(4);
    Game_Own(self, V::text) = Game_String("debug");
    frame.Line(5);
    Game_Own(self, V::color) = Game_Real(GameColour::White);
}

void vtl_Object_oVFX_text_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_text_Step_0");
    frame.Line(1);
    Game_Own(self, V::timer) += 1;
    const GameValue rise = TwoThirds(Game_Own(self, V::duration));
    frame.Line(2);
    // With a duration of 60 this holds for clock values 40 to 60, so the text climbs 21 times,
    // 10.5 pixels in all.
    if (Game_GreaterEqual(Game_Own(self, V::timer), rise) &&
        Game_LessEqual(Game_Own(self, V::timer), Game_Own(self, V::duration))) {
        frame.Line(3);
        Game_SetBuiltinVar(self, N::y, GameValue(Game_GetBuiltinVar(self, N::y) - Game_Real(0.5)));
    } else if (Game_Greater(Game_Own(self, V::timer), Game_Own(self, V::duration))) {
        frame.Line(5);
        Compiled_InstanceDestroy(self, other, 0, nullptr);
    }
}

void vtl_Object_oVFX_text_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_text_Draw_0");
    frame.Line(1);
    const ScriptValue& timer = Game_Own(self, V::timer);
    const GameValue blink = Game_Real(std::fmod(ValueToReal(&timer), 10.0));
    // Before the turning point the text is shown whatever the remainder is. From 40 on, 40 to 44
    // are drawn, 45 to 49 skipped, and 60 is drawn again.
    if (!Game_Less(timer, TwoThirds(Game_Own(self, V::duration))) && !Game_Less(blink, Game_Real(5)))
        return;
    frame.Line(2);
    DrawSetHAlignDirect(1);
    frame.Line(3);
    DrawSetVAlignDirect(2);
    frame.Line(4);
    Game_RunScript(vtl_Script_draw_text_outlined, self, other,
                   {Game_GetBuiltinVar(self, N::x), Game_GetBuiltinVar(self, N::y), Game_Own(self, V::text),
                    Game_Own(self, V::color), Game_Real(GameColour::Black)});
    frame.Line(5);
    DrawSetVAlignDirect(0);
}
