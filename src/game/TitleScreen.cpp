// The title screen: the game's name and a prompt, and the playing room once
// any key is released.
#include "draw/GraphicsDirect.h"
#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace V = GameVar;

// Shows a centred title until a key is released, then asks for room 2. Entering it calls
// pause_world with 0, the same argument a closing text box uses, so a pause left from before does
// not carry over.
void vtl_Object_oTitlescreen_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTitlescreen_Create_0");
    frame.Line(1);
    GameValue none;
    SetValueUndefined(&none);
    GameValue unpause = Game_Real(0);
    ScriptValue* args[] = {&unpause};
    vtl_Script_pause_world(self, other, &none, 1, args);
}

void vtl_Object_oTitlescreen_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTitlescreen_Step_0");
    frame.Line(1);
    // Key code 1 is "any key".
    if (Game_True(Game_Call(self, other, B::keyboard_check_released, {Game_Real(1)}))) {
        frame.Line(2);
        // The room changes once the event has ended, not inside this call.
        Game_Call(self, other, B::room_goto, {Game_Real(2)});
    }
}

void vtl_Object_oTitlescreen_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTitlescreen_Draw_0");
    frame.Line(1);
    Game_Call(self, other, B::draw_set_colour, {Game_Real(GameColour::White)});
    frame.Line(2);
    DrawSetFontDirect(0);
    frame.Line(3);
    // Alignment 1 centres the text on x, which lets half the screen width, 320 of 640, serve for
    // both strings.
    DrawSetHAlignDirect(1);
    frame.Line(4);
    GameValue x = Game_Global(V::screen_w) / 2.0;
    GameValue y = Game_Global(V::screen_h) / 2.0;
    Game_Call(self, other, B::draw_text, {x, y, Game_String("Farvane")});
    frame.Line(5);
    Game_Call(self, other, B::draw_text, {x, GameValue(y + 16), Game_String("-press any key to start-")});
    frame.Line(6);
    // The alignment outlasts this event, so it goes back to left for whatever is drawn next.
    DrawSetHAlignDirect(0);
}
