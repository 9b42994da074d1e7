// The ships of the exploration map. oInteraction makes an instance a
// conversation partner (speaker name, text id, a two-stage toggle, and a
// user event 0 that opens its text); oNPC, its child, is a map ship: a fleet
// ship of its own, a facing, a move of one cell at a time on its logical
// position while its drawn position glides after it, and its ship's map
// sprite drawn by facing.
//
// Invariants: x and y change only by whole cells; a ship stands when its
// drawn position equals its logical one and only a standing ship takes a
// new step; nothing moves while the world is paused.
#include "draw/GraphicsDirect.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/FleetRoutines.h"
#include "game/GameRoutines.h"
#include "instance/EventFunctions.h"
#include "ds/MathFunctions.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kCollisionObject = 7;
constexpr double kFighterClass = 0;

// One way a standing ship may step: the flag that asks for it, the one that
// cancels it, the cell offset and the facing it leaves the ship with.
struct MapMove {
    int32_t flag;
    int32_t opposite;
    int dx;
    int dy;
    double orientation;
};

const MapMove kMoves[] = {
    {V::input_l, V::input_r, -1, 0, 1},
    {V::input_r, V::input_l, 1, 0, 0},
    {V::input_u, V::input_d, 0, -1, 2},
    {V::input_d, V::input_u, 0, 1, 3},
};

// Moves a drawn coordinate toward its logical one by at most the glide
// speed, never past it.
void Glide(CInstance* self, int32_t shownSlot, int32_t target)
{
    ScriptValue& shown = Game_Own(self, shownSlot);
    GameValue to = Game_GetBuiltinVar(self, target);
    const GameValue speed = Game_Own(self, V::movespeed);
    const double direction = Direct_sign(ValueToReal(&to) - ValueToReal(&shown));
    GameValue step;
    ScriptValue* pair[] = {&step, &to};
    GameValue chosen;
    if (direction > 0) {
        step = GameValue(shown + speed);
        Direct_min(&chosen, 2, pair);
        shown = chosen;
    } else if (direction < 0) {
        step = GameValue(shown - speed);
        Direct_max(&chosen, 2, pair);
        shown = chosen;
    }
}

}  // namespace

void vtl_Object_oInteraction_Create_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oInteraction_Create_0");
    frame.Line(1);
    Game_Own(self, V::name) = Game_String("S.S. Debugger");
    frame.Line(2);
    Game_Own(self, V::interaction) = Game_Real(0);
    frame.Line(3);
    Game_Own(self, V::interact2) = Game_Real(0);
}

void vtl_Object_oInteraction_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oInteraction_Other_10");
    frame.Line(1);
    Game_RunScript(vtl_Script_interact_event, self, other, {Game_Own(self, V::interaction)});
    frame.Line(2);
    Game_Own(self, V::interact2) = Game_Real(Game_True(Game_Own(self, V::interact2)) ? 0 : 1);
}

void vtl_Object_oNPC_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_Create_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
    frame.Line(2);
    GameValue facings[] = {Game_Real(1), Game_Real(0), Game_Real(2), Game_Real(3)};
    ScriptValue* choices[] = {&facings[0], &facings[1], &facings[2], &facings[3]};
    Direct_choose(&Game_Own(self, V::orientation), 4, choices);
    frame.Line(3);
    Game_Own(self, V::display_x) = Game_GetBuiltinVar(self, N::x);
    Game_Own(self, V::display_y) = Game_GetBuiltinVar(self, N::y);
    frame.Line(5);
    Game_Own(self, V::acc) = Game_Real(0.5);
    Game_Own(self, V::movespeed) = Game_Real(0);
    Game_Own(self, V::movespeedmax) = Game_Real(2);
    frame.Line(8);
    Game_Own(self, V::unit) = Game_RunScript(vtl_Script_create_unit, self, other, {Game_Real(kFighterClass)});
    frame.Line(10);
    for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_1, V::input_2})
        Game_Own(self, slot) = Game_Real(0);
    for (int32_t slot : {V::input_hold_l, V::input_hold_r, V::input_hold_u, V::input_hold_d})
        Game_Own(self, slot) = Game_Real(-1);
}

void vtl_Object_oNPC_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_Step_0");
    frame.Line(1);
    if (Game_True(Game_Global(V::world_paused)))
        return;
    const GameValue x = Game_GetBuiltinVar(self, N::x);
    const GameValue y = Game_GetBuiltinVar(self, N::y);
    frame.Line(3);
    if (Game_Equal(Game_Own(self, V::display_x), x) && Game_Equal(Game_Own(self, V::display_y), y)) {
        const GameValue tile = Game_Global(V::tile);
        bool moved = false;
        int32_t line = 4;
        for (const MapMove& move : kMoves) {
            frame.Line(line);
            line += 4;
            if (!Game_True(Game_Own(self, move.flag)) || Game_True(Game_Own(self, move.opposite)))
                continue;
            const GameValue toX = GameValue(x + GameValue(tile * move.dx));
            const GameValue toY = GameValue(y + GameValue(tile * move.dy));
            if (Game_True(Game_Call(self, other, B::place_meeting, {toX, toY, Game_Real(kCollisionObject)})))
                continue;
            frame.Line(line - 3);
            Game_SetBuiltinVar(self, N::x, toX);
            Game_SetBuiltinVar(self, N::y, toY);
            Game_Own(self, V::orientation) = Game_Real(move.orientation);
            moved = true;
            break;
        }
        frame.Line(20);
        if (!moved) {
            frame.Line(21);
            Game_Own(self, V::movespeed) = Game_Real(0);
            // The last flag that is set wins.
            for (const MapMove& move : kMoves) {
                if (Game_True(Game_Own(self, move.flag)))
                    Game_Own(self, V::orientation) = Game_Real(move.orientation);
            }
        }
        return;
    }
    frame.Line(30);
    Game_Own(self, V::movespeed) = Game_Call(
        self, other, B::lerp, {Game_Own(self, V::movespeed), Game_Own(self, V::movespeedmax), Game_Own(self, V::acc)});
    frame.Line(31);
    Glide(self, V::display_x, N::x);
    frame.Line(34);
    Glide(self, V::display_y, N::y);
}

void vtl_Object_oNPC_Draw_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oNPC_Draw_0");
    frame.Line(1);
    const GameValue sprite = Game_GetSlotOn(Game_Own(self, V::unit), V::sprite_world);
    const GameValue tile = Game_Global(V::tile);
    const GameValue x = GameValue(GameValue(Game_Own(self, V::display_x) + GameValue(tile / 2.0)) - 1);
    const GameValue y = GameValue(GameValue(Game_Own(self, V::display_y) + tile) - 2);
    DrawSpriteDirect(self, Game_Int(sprite), Game_Int(Game_Own(self, V::orientation)),
                     static_cast<float>(ValueToReal(&x)), static_cast<float>(ValueToReal(&y)));
}
