// The fleet's routines: the module database, the ship classes, fitting and
// the spare-module inventory, and the ship object's events.
//
// A module record (get_module) is a script array of ModuleField::Count
// values at the positions below; every call makes a new one that the caller
// owns. Ships and the inventory hold module ids only.
#pragma once

#include <cstdint>

#include "game/GameRoutines.h"

// Positions of a module record's fields; 7, 9, 10 and 11 are carried but
// read by no rule.
namespace ModuleField {
enum : int32_t {
    name = 0,
    system = 1,
    description = 2,
    action_kind = 3,
    actor_effect = 4,
    target_effect = 5,
    shield_damage = 6,
    crew_damage = 8,
    crew_cost = 12,
    energy_cost = 13,
    actor_buff = 14,
    target_buff = 15,
    target_side = 16,
    Count = 17,
};
}

// System numbers; 7 marks the no-module record.
namespace ModuleSystem {
enum : int32_t { Engine = 0, Shield = 1, Weapon = 2, Special = 3, Count = 4, None = 7 };
}

// The empty-slot module of each system.
namespace EmptySlot {
enum : int32_t { Weapon = 23, Shield = 24, Engine = 25, Special = 26 };
}

void vtl_Script_get_module(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_get_name(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_create_unit(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_add_module(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_replace_module(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                               ScriptValue** args);
void vtl_Script_add_inventory(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_remove_inventory(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                 ScriptValue** args);

void vtl_Object_oUnit_Spaceship_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_Destroy_0(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_Draw_0(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_Other_12(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_Other_13(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_Other_14(CInstance* self, CInstance* other);
