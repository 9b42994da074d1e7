// The battle: its controller (oBattle) with its state, turn flow, command
// menu and screen, and its rules: sides and ship removal, buffs, damage,
// the three kinds of action, encounters and the enemy ships' turn plans.
// Every script here but start_encounter runs with the battle controller as
// the calling instance and reads and writes the controller's variables in
// place.
#pragma once

#include "game/GameRoutines.h"

GAME_SCRIPT_ROUTINE(is_ally);
GAME_SCRIPT_ROUTINE(kill_unit);
GAME_SCRIPT_ROUTINE(battle_buff);
GAME_SCRIPT_ROUTINE(battle_damage);
GAME_SCRIPT_ROUTINE(battle_launch_projectile);
GAME_SCRIPT_ROUTINE(battle_launch_laser);
GAME_SCRIPT_ROUTINE(battle_launch_status);
GAME_SCRIPT_ROUTINE(start_encounter);

// The enemy ship's turn plan (its user event 1).
GAME_EVENT_ROUTINE(oUnit_Spaceship, Other_11);
// The controller: its state as created, its end, its turn flow (step) and
// the line-up (user event 0).
GAME_EVENT_ROUTINE(oBattle, Create_0);
GAME_EVENT_ROUTINE(oBattle, Destroy_0);
GAME_EVENT_ROUTINE(oBattle, Step_0);
GAME_EVENT_ROUTINE(oBattle, Other_10);
// The battle screen.
GAME_EVENT_ROUTINE(oBattle, Draw_0);
// The end of an action: lost ships leave the battle, the next action is
// prepared.
GAME_EVENT_ROUTINE(oBattle, Other_11);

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
