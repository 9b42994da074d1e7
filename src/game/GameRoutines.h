// The compiled routines of the game that exist so far: the start-up, the
// display manager, the title screen, the debug log and world pause, the
// player input reader, the playing room's game manager, map ships, sandbox
// ships, menu, text box and dialogue texts, and every object's pre-create
// event. A script takes (self, other, result, argument count, arguments) and leaves
// its return value in result (the real 0 when it returns nothing); an event
// or room creation code takes (self, other).
#pragma once

#include <cstdint>

class CInstance;
struct ScriptValue;

#define GAME_SCRIPT_ROUTINE(name) \
    void vtl_Script_##name(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
#define GAME_EVENT_ROUTINE(object, event) void vtl_Object_##object##_##event(CInstance* self, CInstance* other)

// The game's objects in index order.
#define GAME_OBJECTS(X) \
    X(oDisplay_Manager) X(oTitlescreen) X(oDebug_log) X(oGame_Manager) X(oUnit_Spaceship) X(oHero) \
    X(oNPC) X(oCollision) X(oInteraction) X(oNPC_debug1) X(oNPC_debug2) X(oNPC_debug3) X(oNPC_debug4) \
    X(oNPC_debug_addfighter) X(oNPC_debug_addcorvette) X(oNPC_debug_addfreighter) \
    X(oNPC_debug_addmedistation) X(oNPC_debug_addcarrier) X(oNPC_debug_addexplorer) \
    X(oNPC_debug_addpod) X(oNPC_debug_emptyparty) X(oNPC_debug_fight1) X(oNPC_debug_fight2) \
    X(oNPC_debug_fight3) X(oMenu) X(oTextbox) X(oTextbox_attack) X(oBattle) X(oVFX) X(oProjectile) \
    X(oVFX_text) X(oVFX_explosion1) X(oVFX_explosion2) X(oVFX_shield) X(oVFX_buff) X(oVFX_heal) \
    X(oVFX_cast) X(oVFX_dispel) X(oVFX_debuff) X(oVFX_emit) X(oVFX_crewkill) X(oVFX_laser) \
    X(oProjectile_Railgun) X(oVFX_laser2)

GAME_SCRIPT_ROUTINE(init_game);
GAME_SCRIPT_ROUTINE(init_enums);
GAME_SCRIPT_ROUTINE(log);
GAME_SCRIPT_ROUTINE(pause_world);
GAME_SCRIPT_ROUTINE(player_inputs);
GAME_SCRIPT_ROUTINE(interact_event);
GAME_SCRIPT_ROUTINE(load_dialog);
GAME_SCRIPT_ROUTINE(textbox);

void vtl_Room_r_init_Create(CInstance* self, CInstance* other);

GAME_EVENT_ROUTINE(oDisplay_Manager, Create_0);
GAME_EVENT_ROUTINE(oDisplay_Manager, Alarm_0);
GAME_EVENT_ROUTINE(oDisplay_Manager, Alarm_1);
GAME_EVENT_ROUTINE(oDisplay_Manager, Step_0);
GAME_EVENT_ROUTINE(oDisplay_Manager, Other_10);
GAME_EVENT_ROUTINE(oDisplay_Manager, Other_11);
GAME_EVENT_ROUTINE(oDisplay_Manager, Other_12);
GAME_EVENT_ROUTINE(oDisplay_Manager, Other_13);
GAME_EVENT_ROUTINE(oDisplay_Manager, Other_14);

GAME_EVENT_ROUTINE(oTitlescreen, Create_0);
GAME_EVENT_ROUTINE(oTitlescreen, Step_0);
GAME_EVENT_ROUTINE(oTitlescreen, Draw_0);

GAME_EVENT_ROUTINE(oDebug_log, Create_0);
GAME_EVENT_ROUTINE(oDebug_log, Step_0);
GAME_EVENT_ROUTINE(oDebug_log, Draw_64);

GAME_EVENT_ROUTINE(oGame_Manager, Create_0);
GAME_EVENT_ROUTINE(oGame_Manager, Destroy_0);
GAME_EVENT_ROUTINE(oGame_Manager, Step_0);
GAME_EVENT_ROUTINE(oGame_Manager, Draw_64);
GAME_EVENT_ROUTINE(oGame_Manager, Draw_0);

GAME_EVENT_ROUTINE(oHero, Create_0);
GAME_EVENT_ROUTINE(oHero, Step_1);

GAME_EVENT_ROUTINE(oNPC, Create_0);
GAME_EVENT_ROUTINE(oNPC, Step_0);
GAME_EVENT_ROUTINE(oNPC, Draw_0);

GAME_EVENT_ROUTINE(oInteraction, Create_0);
GAME_EVENT_ROUTINE(oInteraction, Other_10);

// The sandbox ships, each with its Create and user event 0.
#define GAME_SANDBOX_SHIPS(X) \
    X(oNPC_debug1) X(oNPC_debug2) X(oNPC_debug3) X(oNPC_debug4) X(oNPC_debug_addfighter) \
    X(oNPC_debug_addcorvette) X(oNPC_debug_addfreighter) X(oNPC_debug_addmedistation) X(oNPC_debug_addcarrier) \
    X(oNPC_debug_addexplorer) X(oNPC_debug_addpod) X(oNPC_debug_emptyparty) X(oNPC_debug_fight1) \
    X(oNPC_debug_fight2) X(oNPC_debug_fight3)
#define GAME_DECLARE_SANDBOX(object) GAME_EVENT_ROUTINE(object, Create_0); GAME_EVENT_ROUTINE(object, Other_10);
GAME_SANDBOX_SHIPS(GAME_DECLARE_SANDBOX)
#undef GAME_DECLARE_SANDBOX

GAME_EVENT_ROUTINE(oMenu, Create_0);
GAME_EVENT_ROUTINE(oMenu, Destroy_0);
GAME_EVENT_ROUTINE(oMenu, Step_0);
GAME_EVENT_ROUTINE(oMenu, Draw_64);

GAME_EVENT_ROUTINE(oTextbox, Create_0);
GAME_EVENT_ROUTINE(oTextbox, Destroy_0);
GAME_EVENT_ROUTINE(oTextbox, Step_0);
GAME_EVENT_ROUTINE(oTextbox, Draw_0);

#define GAME_DECLARE_PRECREATE(object) GAME_EVENT_ROUTINE(object, PreCreate_0);
GAME_OBJECTS(GAME_DECLARE_PRECREATE)
#undef GAME_DECLARE_PRECREATE
