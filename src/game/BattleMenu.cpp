// The player's command menu, one step at a time while a party ship chooses:
// a system, then any number of that system's modules while the ship's
// energy and crew cover them, each with a target, then "End turn", which
// hands the queued modules to the action list and pays for them. Only one
// system's modules can be queued in a turn; leaving the module list with an
// empty queue is the way back to the systems. Costs are checked when a
// module is queued and paid only when the turn is committed.
#include "game/BattleRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "vm/ScriptArray.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace F = ModuleField;
namespace V = GameVar;

namespace {

// Target types of a module record.
enum : int32_t { TargetSelf = 0, TargetEnemy = 1, TargetAlly = 2 };
// Modules stand in columns of this many rows.
constexpr double kColumnRows = 4;

// The slot is one of the controller's own input variables, tested for truth; this does not poll
// the device or use the press up.
bool Input(CInstance* self, int32_t slot)
{
    return Game_True(Game_Own(self, slot));
}

// Up alone, or down alone.
bool Up(CInstance* self)
{
    return Input(self, V::input_u) && !Input(self, V::input_d);
}
bool Down(CInstance* self)
{
    return Input(self, V::input_d) && !Input(self, V::input_u);
}

// The list must not be empty, because the position is its size minus 1. ModuleList checks the
// queue first, and the target list has the same length.
void DeleteLast(CInstance* self, CInstance* other, const ScriptValue& list)
{
    Game_Call(self, other, B::ds_list_delete, {GameValue(list), GameValue(Game_ListSize(self, other, list) - 1)});
}

// The record of the module at a position of the system's list.
GameValue ModuleAt(CInstance* self, CInstance* other, const ScriptValue& modules, const ScriptValue& position)
{
    return Game_RunScript(vtl_Script_get_module, self, other, {Game_ListAt(self, other, modules, position)});
}

// The target cursor over the candidates, wrapping at both ends.
void ChooseAmong(CInstance* self, CInstance* other, const ScriptValue& candidates)
{
    // A reference into the controller, so moving the cursor here changes the stored variable and
    // the next step goes on from it.
    ScriptValue& cursor = Game_Own(self, V::menu_target_selector);
    const GameValue last = Game_ListSize(self, other, candidates) - 1;
    if (Up(self))
        cursor -= Game_Real(1);
    else if (Down(self))
        cursor += 1;
    // With three candidates the last position is 2: up from 0 gives -1 and lands on 2, down from 2
    // gives 3 and lands on 0.
    if (Game_Less(cursor, Game_Real(0)))
        cursor = last;
    else if (Game_Greater(cursor, last))
        cursor = Game_Real(0);
    // Set again in each step, moved or not, so that Confirm, which runs later in the same step,
    // queues the ship the cursor now stands on.
    Game_Own(self, V::menu_current_target) = Game_ListAt(self, other, candidates, cursor);
}

// Unlike the target cursor, this one stops at both ends. The acting ship's module slot is an array
// with one entry per system, and its length gives the lower end.
void SystemList(CInstance* self, CInstance* other, const ScriptValue& actor, GameFrame& frame)
{
    frame.Line(10);
    ScriptValue& cursor = Game_Own(self, V::menu_system);
    const GameValue systems = Game_Call(self, other, B::array_length_1d, {Game_GetSlotOn(actor, V::module)});
    if (Up(self) && Game_Greater(cursor, Game_Real(0)))
        cursor -= Game_Real(1);
    else if (Down(self) && Game_Less(cursor, GameValue(systems - 1)))
        cursor += 1;
    frame.Line(14);
    // The caller returns straight after this function, so the press that opens a system does not
    // also confirm its first module in the same step.
    if (Input(self, V::input_1)) {
        Game_Own(self, V::submenu) = Game_Real(1);
        Game_Own(self, V::menu_module) = Game_Real(0);
    }
}

void ModuleList(CInstance* self, CInstance* other, const ScriptValue& modules, GameFrame& frame)
{
    const GameValue queue = Game_Own(self, V::menu_queue);
    const GameValue targets = Game_Own(self, V::menu_target);
    const GameValue count = Game_ListSize(self, other, modules);
    ScriptValue& cursor = Game_Own(self, V::menu_module);
    frame.Line(30);
    // Held at 0 while the list is shown, so each target choice starts from the first candidate.
    Game_Own(self, V::menu_target_selector) = Game_Real(0);
    if (Input(self, V::input_2)) {
        frame.Line(31);
        // Cancel has two meanings: with nothing queued it closes the system, otherwise it takes
        // back the module queued last.
        if (Game_True(Game_Call(self, other, B::ds_list_empty, {queue}))) {
            Game_Call(self, other, B::ds_list_clear, {queue});
            Game_Call(self, other, B::ds_list_clear, {targets});
            Game_Own(self, V::submenu) = Game_Real(0);
        } else {
            frame.Line(35);
            // The module and its target go together; the two lists are matched by position and
            // must stay equally long. The cost totals were summed before this, so they drop in the
            // next step.
            DeleteLast(self, other, queue);
            DeleteLast(self, other, targets);
        }
    }
    frame.Line(38);
    // The lower bound is count, not count - 1, because the position after the last module is "End
    // turn".
    if (Up(self) && Game_Greater(cursor, Game_Real(0)))
        cursor -= Game_Real(1);
    else if (Down(self) && Game_Less(cursor, count))
        cursor += 1;
    frame.Line(41);
    const bool left = Input(self, V::input_l) && !Input(self, V::input_r);
    const bool right = Input(self, V::input_r) && !Input(self, V::input_l);
    // A sideways move is refused, not clamped, if it would leave the list. With 6 modules, right
    // from 1 goes to 5 and from 2 to 6, which is "End turn"; from 3 it would reach 7, so the
    // cursor stays.
    if (left && Game_GreaterEqual(GameValue(cursor - kColumnRows), Game_Real(0)))
        cursor -= Game_Real(kColumnRows);
    else if (right && Game_LessEqual(GameValue(cursor + kColumnRows), count))
        cursor += Game_Real(kColumnRows);
    frame.Line(44);
    // On "End turn" there is no record to read, and the pending costs keep the zeros
    // Battle_CommandMenu gave them at the start of the step.
    if (Game_Less(cursor, count)) {
        GameValue record = ModuleAt(self, other, modules, cursor);
        Game_Own(self, V::menu_crewcost2) = record[F::crew_cost];
        Game_Own(self, V::menu_energycost2) = record[F::energy_cost];
    }
}

void TargetSelection(CInstance* self, CInstance* other, const ScriptValue& actor, const ScriptValue& modules,
                     GameFrame& frame)
{
    frame.Line(50);
    // Back to the module list with nothing queued. Clearing input_2 uses the press up; if it were
    // still set when ModuleList next ran, it would also delete the last queued module.
    if (Input(self, V::input_2)) {
        Game_Own(self, V::submenu2) = Game_Real(0);
        Game_Own(self, V::input_2) = Game_Real(0);
    }
    frame.Line(53);
    // The module cursor cannot move during target selection, since ModuleList does not run then,
    // so this is still the module that was confirmed.
    GameValue record = ModuleAt(self, other, modules, Game_Own(self, V::menu_module));
    const GameValue side = record[F::target_side];
    if (Game_Equal(side, Game_Real(TargetEnemy))) {
        frame.Line(54);
        ChooseAmong(self, other, Game_Own(self, V::enemies));
    } else if (Game_Equal(side, Game_Real(TargetAlly))) {
        // The party without the actor, for this step only.
        frame.Line(62);
        // A copy, because the actor is removed from it and the real party must keep all its ships.
        // With party A, B, C and B acting, the candidates are A and C.
        const GameValue allies = Game_Call(self, other, B::ds_list_create, {});
        Game_Call(self, other, B::ds_list_copy, {allies, Game_GetSlotOn(Game_Global(V::gm), V::party)});
        const GameValue position = Game_Call(self, other, B::ds_list_find_index, {allies, GameValue(actor)});
        if (Game_Greater(position, Game_Real(-1)))
            Game_Call(self, other, B::ds_list_delete, {allies, position});
        ChooseAmong(self, other, allies);
        // ChooseAmong has stored the ship itself and not its position, so the list can go. It is
        // built anew in each step and would leak if it were not destroyed.
        Game_Call(self, other, B::ds_list_destroy, {allies});
    } else if (Game_Equal(side, Game_Real(TargetSelf))) {
        frame.Line(72);
        Game_Own(self, V::menu_current_target) = actor;
    }
}

// The queued modules become the turn's actions and are paid for; the menu
// closes and starts from the top next time.
void Commit(CInstance* self, CInstance* other, const ScriptValue& actor, const ScriptValue& modules, GameFrame& frame)
{
    // Relies on menu_energycost and menu_crewcost holding the queue's totals, which
    // Battle_CommandMenu sums at the start of the same step. An empty queue is allowed: no action
    // is added and nothing is paid.
    const GameValue queue = Game_Own(self, V::menu_queue);
    const GameValue targets = Game_Own(self, V::menu_target);
    const GameValue count = Game_ListSize(self, other, queue);
    for (int32_t k = 0; k < Game_Int(count); ++k) {
        frame.Line(95);
        // One action is a pair: element 0 the module, element 1 its target. The queue holds
        // positions, so they are looked up here: with modules 7, 9, 12 and queue 2, 0 the actions
        // are 12, then 7, in the order of queueing.
        GameValue entry;
        *GetArrayElementForWrite(&entry, 0) =
            Game_ListAt(self, other, modules, Game_ListAt(self, other, queue, Game_Real(k)));
        *GetArrayElementForWrite(&entry, 1) = Game_ListAt(self, other, targets, Game_Real(k));
        Game_Call(self, other, B::ds_list_add, {Game_Own(self, V::action), entry});
    }
    frame.Line(100);
    // Emptied but not destroyed; the controller uses the same two lists for the next turn and
    // frees them at its own end.
    Game_Call(self, other, B::ds_list_clear, {queue});
    Game_Call(self, other, B::ds_list_clear, {targets});
    frame.Line(102);
    // Must come before the totals are zeroed below. A negative cost is a gain: energy 5 with a
    // total of 3 leaves 2, with a total of -2 it becomes 7.
    Game_SetSlotOn(actor, V::stat_energy,
                   GameValue(Game_GetSlotOn(actor, V::stat_energy) - Game_Own(self, V::menu_energycost)));
    Game_SetSlotOn(actor, V::stat_crew,
                   GameValue(Game_GetSlotOn(actor, V::stat_crew) - Game_Own(self, V::menu_crewcost)));
    frame.Line(104);
    Game_Own(self, V::act) = Game_Real(1);
    Game_Own(self, V::menu) = Game_Real(0);
    Game_Own(self, V::menu_user) = Game_Real(-1);
    Game_Own(self, V::menu_current_target) = Game_Real(-1);
    // The pending costs are not in this list because Battle_CommandMenu zeroes them itself
    // whenever submenu2 is 0.
    for (int32_t cursor : {V::menu_target_selector, V::submenu, V::submenu2, V::menu_system, V::menu_module,
                           V::menu_energycost, V::menu_crewcost})
        Game_Own(self, cursor) = Game_Real(0);
}

// One press is taken by the first case that fits: "End turn", a target being chosen, a module
// already queued, or a new module. The order matters, as the later cases assume the cursor is on a
// real module.
void Confirm(CInstance* self, CInstance* other, const ScriptValue& actor, const ScriptValue& modules, GameFrame& frame)
{
    const GameValue queue = Game_Own(self, V::menu_queue);
    const GameValue targets = Game_Own(self, V::menu_target);
    const GameValue cursor = Game_Own(self, V::menu_module);
    frame.Line(76);
    if (!Game_Less(cursor, Game_ListSize(self, other, modules))) {
        Commit(self, other, actor, modules, frame);
        return;
    }
    // Second press for a module: its target is settled. Affordability was checked when submenu2
    // was set, and neither the queue nor the cursor has changed since.
    if (Game_True(Game_Own(self, V::submenu2))) {
        frame.Line(77);
        Game_Own(self, V::submenu2) = Game_Real(0);
        Game_RunScript(vtl_Script_log, self, other, {GameValue(Game_Own(self, V::menu_current_target))});
        // The position in the module list is stored, not the module. Both additions must precede
        // the reset of menu_current_target below.
        Game_Call(self, other, B::ds_list_add, {queue, cursor});
        Game_Call(self, other, B::ds_list_add, {targets, Game_Own(self, V::menu_current_target)});
        Game_Own(self, V::menu_target_selector) = Game_Real(0);
        Game_Own(self, V::menu_current_target) = Game_Real(-1);
        return;
    }
    frame.Line(84);
    // Pressing on a queued module takes it out again, so a module can be queued once at most.
    const GameValue queued = Game_Call(self, other, B::ds_list_find_index, {queue, cursor});
    if (Game_Greater(queued, Game_Real(-1))) {
        frame.Line(85);
        // The same position is deleted from both lists. With queue 0, 2, 3 and targets A, B, C, a
        // press on module 2 finds position 1 and leaves 0, 3 with A, C.
        Game_Call(self, other, B::ds_list_delete, {queue, queued});
        Game_Call(self, other, B::ds_list_delete, {targets, queued});
        return;
    }
    frame.Line(88);
    GameValue record = ModuleAt(self, other, modules, cursor);
    // The queue's total plus this module must fit. With energy 5 and 3 already queued, a module
    // costing 2 passes at exactly 5 and one costing 3 is refused at 6.
    const GameValue energy = GameValue(Game_Own(self, V::menu_energycost) + Game_Own(self, V::menu_energycost2));
    const GameValue crew = GameValue(Game_Own(self, V::menu_crewcost) + Game_Own(self, V::menu_crewcost2));
    // A module whose action_kind is 0 cannot be chosen. If a test fails nothing changes; if all
    // pass, target selection starts with the next step.
    if (!Game_Equal(record[F::action_kind], Game_Real(0)) &&
        Game_LessEqual(energy, Game_GetSlotOn(actor, V::stat_energy)) &&
        Game_LessEqual(crew, Game_GetSlotOn(actor, V::stat_crew)))
        Game_Own(self, V::submenu2) = Game_Real(1);
}

}  // namespace

// Runs one step of the menu and expects actor to hold the acting ship. The state between steps is
// in submenu (a system is open), submenu2 (a target is being chosen), the cursors and the two
// queue lists.
void Battle_CommandMenu(CInstance* self, CInstance* other)
{
    GameFrame frame("Battle_CommandMenu");
    const GameValue actor = Game_Own(self, V::actor);
    frame.Line(1);
    Game_Own(self, V::menu) = Game_Real(1);
    Game_Own(self, V::menu_user) = actor;
    // While paused is not 0 the inputs are not read again and keep their values.
    if (Game_Equal(Game_Own(self, V::paused), Game_Real(0)))
        Game_RunScript(vtl_Script_player_inputs, self, other, {Game_Real(1)});
    frame.Line(4);
    // The totals are summed afresh from the queue in each step, so taking a module out needs no
    // subtraction anywhere.
    Game_Own(self, V::menu_energycost) = Game_Real(0);
    Game_Own(self, V::menu_crewcost) = Game_Real(0);
    // During target selection the pending costs are kept, because ModuleList, which sets them,
    // does not run.
    if (Game_Equal(Game_Own(self, V::submenu2), Game_Real(0))) {
        Game_Own(self, V::menu_energycost2) = Game_Real(0);
        Game_Own(self, V::menu_crewcost2) = Game_Real(0);
    }
    frame.Line(8);
    if (Game_Equal(Game_Own(self, V::submenu), Game_Real(0))) {
        SystemList(self, other, actor, frame);
        return;
    }
    frame.Line(20);
    GameValue systems = Game_GetSlotOn(actor, V::module);
    // The system cursor cannot move while a system is open, so the positions in the queue keep
    // referring to this one list.
    const GameValue modules = systems[Game_Int(Game_Own(self, V::menu_system))];
    const GameValue queue = Game_Own(self, V::menu_queue);
    for (int32_t k = 0; k < Game_Int(Game_ListSize(self, other, queue)); ++k) {
        frame.Line(21);
        GameValue record = ModuleAt(self, other, modules, Game_ListAt(self, other, queue, Game_Real(k)));
        Game_Own(self, V::menu_crewcost) += record[F::crew_cost];
        Game_Own(self, V::menu_energycost) += record[F::energy_cost];
    }
    frame.Line(26);
    // Chosen once per step: a change of submenu2 made below shows its effect in the next step, so
    // one press cannot both pick a module and confirm its target.
    if (Game_Equal(Game_Own(self, V::submenu2), Game_Real(0)))
        ModuleList(self, other, modules, frame);
    else
        TargetSelection(self, other, actor, modules, frame);
    frame.Line(75);
    // Comes last so that it acts on the cursor, pending costs and target as this step's movement
    // left them.
    if (Input(self, V::input_1))
        Confirm(self, other, actor, modules, frame);
}
