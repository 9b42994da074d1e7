// The battle controller's state: its variables as created, the line-up of
// both sides on the 8 x 3 grid (user event 0, run again after every ship
// lost) and what its end leaves behind. The grid is the only record of the
// ships' places: columns 0-2 hold the enemies, 5-7 the party, each side's
// first four ships in a diamond with the first in front; a fifth ship of a
// side takes part without a cell. The world outside stays paused from the
// controller's creation to its destruction.
#include "ds/DsFunctions.h"
#include "ds/DsTables.h"
#include "game/BattleRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "instance/EventFunctions.h"
#include "vm/ScriptArray.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kGridColumns = 8;
constexpr int32_t kGridRows = 3;
constexpr int32_t kStarLayers = 4;

// The cells of a side's first four ships, in list order.
struct Cell {
    int32_t column;
    int32_t row;
};
constexpr Cell kEnemyCells[] = {{2, 1}, {1, 2}, {1, 0}, {0, 1}};
constexpr Cell kPartyCells[] = {{5, 1}, {6, 2}, {6, 0}, {7, 1}};

int32_t Size(CInstance* self, CInstance* other, const ScriptValue& list)
{
    return Game_Int(Game_Call(self, other, B::ds_list_size, {GameValue(list)}));
}

GameValue At(CInstance* self, CInstance* other, const ScriptValue& list, int32_t position)
{
    return Game_Call(self, other, B::ds_list_find_value, {GameValue(list), Game_Real(position)});
}

// The side's ships from the fourth down to the first, each to its cell.
void Place(CInstance* self, CInstance* other, const ScriptValue& list, const Cell (&cells)[4])
{
    const int32_t grid = Game_Int(Game_Own(self, V::grid));
    const int32_t size = Size(self, other, list);
    for (int32_t k = 3; k >= 0; --k) {
        if (size > k) {
            const GameValue ship = At(self, other, list, k);
            Direct_ds_grid_set(grid, cells[k].column, cells[k].row, &ship);
        }
    }
}

}  // namespace

void vtl_Object_oBattle_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oBattle_Create_0");
    frame.Line(1);
    Game_RunScript(vtl_Script_pause_world, self, other, {Game_Real(1)});
    frame.Line(3);
    Game_Own(self, V::paused) = Game_Real(0);
    Game_Own(self, V::enemies) = Game_Call(self, other, B::ds_list_create, {});
    Game_Own(self, V::order) = Game_Call(self, other, B::ds_list_create, {});
    Game_Own(self, V::everyone) = Game_Call(self, other, B::ds_list_create, {});
    Game_Own(self, V::order_max) = Game_Real(6);
    Game_Own(self, V::next_turn_max) = Game_Real(60);
    Game_Own(self, V::next_turn) = Game_Own(self, V::next_turn_max);
    Game_Own(self, V::new_turn) = Game_Real(1);
    Game_Own(self, V::next_posx) = Game_Real(0);
    frame.Line(13);
    Game_Own(self, V::actor) = Game_Real(-1);
    Game_Own(self, V::action) = Game_Call(self, other, B::ds_list_create, {});
    Game_Own(self, V::act) = Game_Real(0);
    Game_Own(self, V::current_action) = Game_Real(-1);
    Game_Own(self, V::current_target) = Game_Real(-1);
    Game_Own(self, V::hold_action) = Game_Real(0);
    frame.Line(20);
    Game_Own(self, V::menu) = Game_Real(0);
    Game_Own(self, V::menu_user) = Game_Real(-1);
    Game_Own(self, V::menu_current_target) = Game_Real(-1);
    Game_Own(self, V::menu_target_selector) = Game_Real(0);
    Game_Own(self, V::submenu) = Game_Real(0);
    Game_Own(self, V::submenu2) = Game_Real(0);
    Game_Own(self, V::menu_system) = Game_Real(0);
    Game_Own(self, V::menu_module) = Game_Real(0);
    Game_Own(self, V::menu_energycost) = Game_Real(0);
    Game_Own(self, V::menu_crewcost) = Game_Real(0);
    Game_Own(self, V::menu_energycost2) = Game_Real(0);
    Game_Own(self, V::menu_crewcost2) = Game_Real(0);
    Game_Own(self, V::menu_target) = Game_Call(self, other, B::ds_list_create, {});
    Game_Own(self, V::menu_queue) = Game_Call(self, other, B::ds_list_create, {});
    frame.Line(35);
    Game_Own(self, V::actor_display_x) = Game_Real(0);
    for (int32_t handle : {V::action_vfx, V::action_vfx2, V::action_projectile, V::action_laser})
        Game_Own(self, handle) = Game_Real(-1);
    Game_Own(self, V::target_x) = Game_Real(-100);
    Game_Own(self, V::target_y) = Game_Real(-100);
    frame.Line(42);
    Game_Own(self, V::bgspd) = Game_Real(0.25);
    Game_Own(self, V::bgframe) = GameValue(Game_GetBuiltinVar(self, N::image_number) - 1);
    Game_Own(self, V::alpha_base) = Game_Real(0);
    Game_Own(self, V::battle_start_duration) = Game_Real(0);
    Game_Own(self, V::battle_start_duration_max) = Game_Real(120);
    frame.Line(47);
    Game_Own(self, V::starfield_x) = Game_Real(0);
    for (int32_t layer = 0; layer < kStarLayers; ++layer)
        *GetArrayElementForWrite(&Game_Own(self, V::starfield_x), layer) = Game_Real(0);
    Game_Own(self, V::starfield_spd) = Game_Real(0.25);
    frame.Line(53);
    Game_Own(self, V::display_x) = GameValue(Game_GetBuiltinVar(self, N::x) + Game_Global(V::screen_w));
    Game_Own(self, V::display_y) = Game_GetBuiltinVar(self, N::y);
    Game_Own(self, V::started) = Game_Real(0);
    Game_Own(self, V::ended) = Game_Real(0);
    Game_Own(self, V::gameover) = Game_Real(-1);
    Game_Own(self, V::gameover_max) = Game_Real(180);
    frame.Line(60);
    Game_Own(self, V::grid) = Game_Real(DsGrid_Create(kGridColumns, kGridRows));
    Game_Call(self, other, B::ds_grid_set_region,
              {Game_Own(self, V::grid), Game_Real(0), Game_Real(0), Game_Real(kGridColumns - 1),
               Game_Real(kGridRows - 1), Game_Real(-1)});
    Game_Own(self, V::grid_init) = Game_Real(0);
    frame.Line(63);
    for (int32_t input : {V::input_l, V::input_r, V::input_u, V::input_d})
        Game_Own(self, input) = Game_Real(0);
    for (int32_t hold : {V::input_hold_l, V::input_hold_r, V::input_hold_u, V::input_hold_d})
        Game_Own(self, hold) = Game_Real(-1);
    Game_Own(self, V::input_1) = Game_Real(0);
    Game_Own(self, V::input_2) = Game_Real(0);
}

// The line-up: the ships take their cells once; everyone is rebuilt, party
// first, and every ship in it is in the battle with no slide.
void vtl_Object_oBattle_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oBattle_Other_10");
    frame.Line(1);
    if (Game_Equal(Game_Own(self, V::grid_init), Game_Real(0))) {
        frame.Line(2);
        Place(self, other, Game_Own(self, V::enemies), kEnemyCells);
        frame.Line(7);
        Place(self, other, Game_Party(), kPartyCells);
        frame.Line(12);
        Game_Own(self, V::grid_init) = Game_Real(1);
    }
    frame.Line(15);
    const GameValue everyone = Game_Own(self, V::everyone);
    Game_Call(self, other, B::ds_list_clear, {everyone});
    for (const GameValue& side : {Game_Party(), GameValue(Game_Own(self, V::enemies))}) {
        frame.Line(16);
        const int32_t size = Size(self, other, side);
        for (int32_t k = 0; k < size; ++k)
            Game_Call(self, other, B::ds_list_add, {everyone, At(self, other, side, k)});
    }
    frame.Line(20);
    const int32_t count = Size(self, other, everyone);
    for (int32_t k = 0; k < count; ++k) {
        frame.Line(21);
        *GetArrayElementForWrite(&Game_Own(self, V::actor_display_x), k) = Game_Real(0);
        frame.Line(22);
        Game_SetSlotOn(At(self, other, everyone, k), V::in_battle, Game_Real(1));
    }
}

// The end of the battle: the world moves again, the enemies go, the party
// leaves the battle, the player's own ship comes back to the head of the
// party (with one crew) if the battle took it, and every party ship is
// repaired.
void vtl_Object_oBattle_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oBattle_Destroy_0");
    frame.Line(1);
    Game_RunScript(vtl_Script_pause_world, self, other, {Game_Real(0)});
    frame.Line(2);
    const GameValue enemies = Game_Own(self, V::enemies);
    const int32_t enemyCount = Size(self, other, enemies);
    for (int32_t k = 0; k < enemyCount; ++k) {
        frame.Line(3);
        Game_With(self, other, Game_Int(At(self, other, enemies, k)),
                  [](CInstance* ship, CInstance* battle) { Compiled_InstanceDestroy(ship, battle, 0, nullptr); });
    }
    frame.Line(6);
    GameValue party = Game_Party();
    for (int32_t k = 0; k < Size(self, other, party); ++k) {
        frame.Line(7);
        Game_SetSlotOn(At(self, other, party, k), V::in_battle, Game_Real(0));
    }
    frame.Line(10);
    Game_Call(self, other, B::ds_list_destroy, {enemies});
    Game_Call(self, other, B::ds_grid_destroy, {Game_Own(self, V::grid)});
    for (int32_t list : {V::order, V::everyone, V::action, V::menu_queue, V::menu_target})
        Game_Call(self, other, B::ds_list_destroy, {Game_Own(self, list)});
    frame.Line(17);
    const GameValue own = Game_GetSlotOn(Game_GetSlotOn(Game_Global(V::gm), V::hero), V::unit);
    if (Game_Equal(Game_Call(self, other, B::ds_list_find_index, {party, own}), Game_Real(-1))) {
        frame.Line(18);
        Game_Call(self, other, B::ds_list_insert, {party, Game_Real(0), own});
        frame.Line(19);
        Game_SetSlotOn(own, V::stat_crew, Game_Real(1));
    }
    frame.Line(21);
    for (int32_t k = 0; k < Size(self, other, party); ++k) {
        frame.Line(22);
        Game_With(self, other, Game_Int(At(self, other, party, k)),
                  [](CInstance* ship, CInstance* battle) { Direct_event_user(ship, battle, 0); });
    }
}
