// The on-screen debug log (lines at the bottom left of the GUI that rise and
// fade, shown only while the global debug is set) and the world pause flag.
#include "draw/GraphicsDirect.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameRoutines.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"
#include "vm/With.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kDebugLogObject = 2;

}  // namespace

// Moves the existing lines up, then creates a new one at the bottom with the text. The debug flag
// is tested here, at logging time; a line already created runs on its own timer.
void vtl_Script_log(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_log");
    Result_SetReal(result, 0);
    frame.Line(1);
    if (!Game_True(Game_Global(V::debug)))
        return;
    frame.Line(2);
    // The iterator changes these copies, so self and other still mean the caller when the new line
    // is created below.
    CInstance* withSelf = self;
    CInstance* withOther = other;
    WithIterator iterator;
    // Runs before the new line exists, otherwise that line would be raised too. After three calls
    // the lines stand 28, 20 and 12 pixels above the bottom, oldest highest.
    if (WithIterator_Begin(&iterator, &withSelf, &withOther, kDebugLogObject) > 0) {
        do {
            frame.Line(3);
            GameValue y = Game_GetBuiltinVar(withSelf, N::y);
            Game_SetBuiltinVar(withSelf, N::y, GameValue(y - 8));
        } while (WithIterator_Next(&iterator, &withSelf));
    }
    WithIterator_End(&iterator, &withSelf, &withOther);
    frame.Line(5);
    // The caller's own tmp variable holds the new instance and is overwritten by each call that
    // logs.
    Game_Own(self, V::tmp) = Game_Call(
        self, other, B::instance_create_depth,
        {Game_Real(8), GameValue(Game_Global(V::screen_h) - 12), Game_Real(-5000), Game_Real(kDebugLogObject)});
    frame.Line(6);
    GameValue text = Game_Call(self, other, B::string, {Game_Arg(argCount, args, 0)});
    // Must follow the creation, because the Create event has already put its default text in txt.
    Game_SetSlotOn(Game_Own(self, V::tmp), V::txt, text);
}

// Stores the argument as it is, without counting: a single call with false ends the pause however
// many calls set it.
void vtl_Script_pause_world(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    (void)self;
    (void)other;
    GameFrame frame("vtl_Script_pause_world");
    Result_SetReal(result, 0);
    frame.Line(1);
    Game_Global(V::world_paused) = Game_Arg(argCount, args, 0);
}

void vtl_Object_oDebug_log_Create_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oDebug_log_Create_0");
    frame.Line(1);
    Game_Own(self, V::timer) = Game_Real(120);
    frame.Line(2);
    Game_Own(self, V::txt) = Game_String("debug");
}

// The timer starts at 120 and the line goes once it is below 0, on its 121st step.
void vtl_Object_oDebug_log_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDebug_log_Step_0");
    frame.Line(1);
    Game_Own(self, V::timer) += -1;
    frame.Line(2);
    if (Game_Less(Game_Own(self, V::timer), Game_Real(0))) {
        frame.Line(3);
        Compiled_InstanceDestroy(self, other, 0, nullptr);
    }
}

void vtl_Object_oDebug_log_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDebug_log_Draw_64");
    frame.Line(1);
    DrawSetFontDirect(0);
    frame.Line(2);
    Game_Call(self, other, B::draw_set_colour, {Game_Real(65280)});
    frame.Line(3);
    DrawSetHAlignDirect(0);
    frame.Line(4);
    // Full strength until the timer drops below 60, then a linear fade: 30 gives alpha 0.5 and 0
    // gives 0.
    if (Game_Less(Game_Own(self, V::timer), Game_Real(60))) {
        frame.Line(5);
        Draw_SetAlpha(static_cast<float>(ValueToReal(&Game_Own(self, V::timer)) / 60.0));
    }
    frame.Line(6);
    Game_Call(self, other, B::draw_text,
              {Game_GetBuiltinVar(self, N::x), Game_GetBuiltinVar(self, N::y), Game_Own(self, V::txt)});
    frame.Line(7);
    // Alpha is shared drawing state, so without this reset whatever is drawn next would be faded
    // too.
    Draw_SetAlpha(1.0f);
}
