// The battle: its controller (oBattle) with its state, turn flow, command
// menu and screen, and its rules: sides and ship removal, buffs, damage,
// the three kinds of action, encounters and the enemy ships' turn plans.
// Every script here but start_encounter runs with the battle controller as
// the calling instance and reads and writes the controller's variables in
// place.
#pragma once

#include "game/GameRoutines.h"

void vtl_Script_is_ally(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_kill_unit(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_battle_buff(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_battle_damage(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_battle_launch_projectile(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                         ScriptValue** args);
void vtl_Script_battle_launch_laser(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                    ScriptValue** args);
void vtl_Script_battle_launch_status(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                     ScriptValue** args);
void vtl_Script_start_encounter(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                ScriptValue** args);

// The enemy ship's turn plan (its user event 1).
void vtl_Object_oUnit_Spaceship_Other_11(CInstance* self, CInstance* other);
// The controller: its state as created, its end, its turn flow (step) and
// the line-up (user event 0).
void vtl_Object_oBattle_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oBattle_Destroy_0(CInstance* self, CInstance* other);
void vtl_Object_oBattle_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oBattle_Other_10(CInstance* self, CInstance* other);
// The battle screen.
void vtl_Object_oBattle_Draw_0(CInstance* self, CInstance* other);
// The end of an action: lost ships leave the battle, the next action is
// prepared.
void vtl_Object_oBattle_Other_11(CInstance* self, CInstance* other);

// One step of the player's command menu, while a party ship chooses its
// actions.
void Battle_CommandMenu(CInstance* battle, CInstance* other);
// The battle screen's turn-order strip and fleet panels, and its command
// menu.
void Battle_DrawPanels(CInstance* battle, CInstance* other);
void Battle_DrawMenu(CInstance* battle, CInstance* other);

// The controller's check of the action's target before each step of it: a
// covered ship hands an attack on to the ship covering it, and a target that
// is missing or lost falls back to the first living ship of the side the
// module aims at (the actor's opponents for an attack, its own side for
// support). False when that side has no living ship: the action is then
// dropped.
bool Battle_CheckTarget(CInstance* battle, CInstance* other);
