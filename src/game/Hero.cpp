// The player's ship on the map: a map ship whose direction flags come from
// the player, and whose confirm, while it stands, talks to the ship on the
// faced cell or, with nothing there, opens the menu. Its own ship is the
// first of the party.
#include "game/GameCode.h"
#include "game/GameObjects.h"
#include "game/GameRoutines.h"
#include "instance/EventFunctions.h"
#include "instance/InstanceFunctions.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kInteractionObject = 8;

// The cell faced for each orientation (0 right, 1 left, 2 up, 3 down), and
// the facing the ship found there turns to so that it faces the hero.
struct Faced {
    double orientation;
    int dx;
    int dy;
    double answer;
};

const Faced kFaced[] = {
    {1, -1, 0, 0},
    {0, 1, 0, 1},
    {2, 0, -1, 3},
    {3, 0, 1, 2},
};

}  // namespace

void vtl_Object_oHero_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oHero_Create_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
    frame.Line(2);
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    Game_Call(self, other, B::ds_list_add, {party, Game_Own(self, V::unit)});
}

void vtl_Object_oHero_Step_1(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oHero_Step_1");
    frame.Line(1);
    for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_1, V::input_2})
        Game_Own(self, slot) = Game_Real(0);
    frame.Line(8);
    if (!Game_True(Game_Global(V::game_paused)) && !Game_True(Game_Global(V::world_paused)))
        Game_RunScript(vtl_Script_player_inputs, self, other, {Game_Real(0)});

    frame.Line(10);
    if (!Game_True(Game_Own(self, V::input_1)))
        return;
    for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_2})
        if (Game_True(Game_Own(self, slot)))
            return;
    const GameValue x = Game_GetBuiltinVar(self, N::x);
    const GameValue y = Game_GetBuiltinVar(self, N::y);
    if (!Game_Equal(Game_Own(self, V::display_x), x) || !Game_Equal(Game_Own(self, V::display_y), y))
        return;

    frame.Line(12);
    const GameValue tile = Game_Global(V::tile);
    for (const Faced& faced : kFaced) {
        if (!Game_Equal(Game_Own(self, V::orientation), Game_Real(faced.orientation)))
            continue;
        frame.Line(13);
        const GameValue found = Game_Call(self, other, B::instance_place,
                                          {GameValue(x + GameValue(tile * faced.dx)),
                                           GameValue(y + GameValue(tile * faced.dy)), Game_Real(kInteractionObject)});
        if (!Game_Greater(found, Game_Real(-1)))
            break;
        frame.Line(14);
        Game_With(self, other, Game_Int(found), [&](CInstance* ship, CInstance* hero) {
            Game_Own(ship, V::orientation) = Game_Real(faced.answer);
            Direct_event_user(ship, hero, 0);
        });
        return;
    }

    frame.Line(40);
    if (!Compiled_InstanceExists(self, other, GameObjectIndex::Menu)) {
        frame.Line(41);
        Game_RunScript(vtl_Script_pause_world, self, other, {Game_Real(1)});
        frame.Line(42);
        Game_Call(self, other, B::instance_create_depth,
                  {Game_Real(0), Game_Real(0), Game_Real(0), Game_Real(GameObjectIndex::Menu)});
    }
}
