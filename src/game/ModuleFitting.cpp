// Fitting modules into a ship's slots and the spare-module inventory. A
// ship's `module` and the game manager's `inventory` are arrays of four list
// handles by system; they hold module ids only. An id without a record of
// its own (system 7) is never fitted nor kept, and an empty-slot module is
// never kept as a spare, so the menu's exchange (add_inventory with the old
// module, replace_module, remove_inventory with the new) neither loses nor
// duplicates a module.
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "vm/Results.h"

namespace B = GameBuiltin;
namespace F = ModuleField;
namespace V = GameVar;

namespace {

GameValue SystemOf(CInstance* self, CInstance* other, const ScriptValue& id)
{
    GameValue record = Game_RunScript(vtl_Script_get_module, self, other, {GameValue(id)});
    return GameValue(record[F::system]);
}

// Element `system` of an array of list handles.
GameValue ModuleFittingListOf(GameValue lists, const ScriptValue& system)
{
    return GameValue(lists[Game_Int(system)]);
}

bool IsNoModule(const ScriptValue& system)
{
    return Game_Equal(system, Game_Real(ModuleSystem::None));
}

}  // namespace

void vtl_Script_add_module(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_add_module");
    Result_SetReal(result, 0);
    const GameValue ship = Game_Arg(argCount, args, 0);
    const GameValue id = Game_Arg(argCount, args, 1);
    frame.Line(1);
    const GameValue system = SystemOf(self, other, id);
    frame.Line(2);
    if (IsNoModule(system))
        return;
    frame.Line(3);
    Game_Call(self, other, B::ds_list_add, {ModuleFittingListOf(Game_GetSlotOn(ship, V::module), system), id});
}

void vtl_Script_replace_module(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_replace_module");
    Result_SetReal(result, 0);
    const GameValue ship = Game_Arg(argCount, args, 0);
    const GameValue system = Game_Arg(argCount, args, 1);
    const GameValue slot = Game_Arg(argCount, args, 2);
    const GameValue id = Game_Arg(argCount, args, 3);
    frame.Line(1);
    GameValue module = id;
    if (Game_Equal(id, Game_Real(-1))) {
        // "Remove": the system's empty-slot module; another system, nothing.
        static const int32_t kEmpty[ModuleSystem::Count] = {EmptySlot::Engine, EmptySlot::Shield, EmptySlot::Weapon,
                                                            EmptySlot::Special};
        frame.Line(2);
        int32_t s = 0;
        while (s < ModuleSystem::Count && !Game_Equal(system, Game_Real(s)))
            ++s;
        if (s == ModuleSystem::Count)
            return;
        module = Game_Real(kEmpty[s]);
    }
    // A slot outside the list changes nothing (ds_list_replace ignores it).
    frame.Line(9);
    Game_Call(self, other, B::ds_list_replace,
              {ModuleFittingListOf(Game_GetSlotOn(ship, V::module), system), slot, module});
}

void vtl_Script_add_inventory(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_add_inventory");
    Result_SetReal(result, 0);
    const GameValue id = Game_Arg(argCount, args, 0);
    frame.Line(1);
    for (int32_t empty : {EmptySlot::Engine, EmptySlot::Shield, EmptySlot::Weapon, EmptySlot::Special})
        if (Game_Equal(id, Game_Real(empty)))
            return;
    frame.Line(2);
    const GameValue system = SystemOf(self, other, id);
    frame.Line(3);
    if (IsNoModule(system))
        return;
    frame.Line(4);
    Game_Call(self, other, B::ds_list_add,
              {ModuleFittingListOf(Game_GetSlotOn(Game_Global(V::gm), V::inventory), system), id});
}

void vtl_Script_remove_inventory(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                 ScriptValue** args)
{
    GameFrame frame("vtl_Script_remove_inventory");
    Result_SetReal(result, 0);
    const GameValue id = Game_Arg(argCount, args, 0);
    frame.Line(1);
    const GameValue system = SystemOf(self, other, id);
    frame.Line(2);
    if (IsNoModule(system))
        return;
    frame.Line(3);
    const GameValue list = ModuleFittingListOf(Game_GetSlotOn(Game_Global(V::gm), V::inventory), system);
    // Not in the list: the position is -1 and the deletion does nothing.
    const GameValue position = Game_Call(self, other, B::ds_list_find_index, {list, id});
    frame.Line(4);
    Game_Call(self, other, B::ds_list_delete, {list, position});
}
