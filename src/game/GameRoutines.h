// The compiled routines of the game that exist so far: the start-up, the
// display manager, the title screen, the debug log and world pause, the
// player input reader, the playing room's game manager, map ships, sandbox
// ships, menu, text box and dialogue texts, and every object's pre-create
// event. A script takes (self, other, result, argument count, arguments) and leaves
// its return value in result (the real 0 when it returns nothing); an event
// or room creation code takes (self, other).
#pragma once

#include <cstdint>

// Declares the entry points through which the game's scripts, room creation code and object events
// are run. Scripts share the signature of GameScript, so one routine can run another through
// Game_RunScript and get its result back as a value. Events get no arguments, so what they pass on
// to each other lives in the instance's own slots or in the globals. The number that ends an
// event's name is its subtype within the event kind, which tells apart routines such as the two
// Draw events of one object. Only pointers to the two types below appear here, so forward
// declarations are enough.
class CInstance;
struct ScriptValue;

void vtl_Script_init_game(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_init_enums(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_log(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_pause_world(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_player_inputs(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_interact_event(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                               ScriptValue** args);
void vtl_Script_load_dialog(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
// The game manager passes four arguments: -1, an x, a y and the string "Farvane". It places the
// box at half the screen width and 16 below half the height, which on a 320 by 180 screen would be
// (160, 106).
void vtl_Script_textbox(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);

void vtl_Room_r_init_Create(CInstance* self, CInstance* other);

void vtl_Object_oDisplay_Manager_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oDisplay_Manager_Alarm_0(CInstance* self, CInstance* other);
void vtl_Object_oDisplay_Manager_Alarm_1(CInstance* self, CInstance* other);
void vtl_Object_oDisplay_Manager_Step_0(CInstance* self, CInstance* other);
// Subtypes 10 to 14 of the Other event are user events 0 to 4. They run when code triggers them,
// not on a fixed turn in the frame.
void vtl_Object_oDisplay_Manager_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oDisplay_Manager_Other_11(CInstance* self, CInstance* other);
void vtl_Object_oDisplay_Manager_Other_12(CInstance* self, CInstance* other);
void vtl_Object_oDisplay_Manager_Other_13(CInstance* self, CInstance* other);
void vtl_Object_oDisplay_Manager_Other_14(CInstance* self, CInstance* other);

void vtl_Object_oTitlescreen_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oTitlescreen_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oTitlescreen_Draw_0(CInstance* self, CInstance* other);

void vtl_Object_oDebug_log_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oDebug_log_Step_0(CInstance* self, CInstance* other);
// Draw subtype 64 is the GUI draw event, which works in GUI coordinates, so the room's view does
// not move what it draws.
void vtl_Object_oDebug_log_Draw_64(CInstance* self, CInstance* other);

// The order matters here. The manager publishes its id in gm first, then makes the party list and
// the four inventory lists, and only then calls add_inventory, once with 2 and three times with 8.
// The hero is created at (112, 144) after that, and the opening text box comes last.
void vtl_Object_oGame_Manager_Create_0(CInstance* self, CInstance* other);
// Data structure lists are not freed with the instance that holds their ids, so this destroys the
// party list and the four inventory lists that Create made. It sets gm to -1 before doing so.
void vtl_Object_oGame_Manager_Destroy_0(CInstance* self, CInstance* other);
// The battle id, the clock and the panel position together pick one of four phases. Going in, the
// clock climbs from 0 to 120 in 60 steps, and the panel starts moving once it is past 40. At 120
// battle_ready is set and the panel slides on towards -(width + 64). That position is left of -32,
// which is how the way back is recognised once battle is -1 again: the panel returns to -32 while
// the clock is below 80, and then the map is revealed.
void vtl_Object_oGame_Manager_Step_0(CInstance* self, CInstance* other);
// Draws nothing while the clock is 0. Otherwise it stacks edge sprites every 32 pixels down the
// screen, six rows for a height of 180, with a mirrored copy on the far side, and fills the space
// between them with a white rectangle. That rectangle starts 32 right of the panel position, so at
// -32 it spans exactly 0 to the screen width.
void vtl_Object_oGame_Manager_Draw_64(CInstance* self, CInstance* other);
// Returns early when a visible battle in front of the manager covers the whole view. Otherwise
// each layer's alpha is alpha_base plus its own share. As alpha_base reaches 0.5 on the last
// background frame, the layers then stand at 0.7, 0.65, 0.6 and 0.55.
void vtl_Object_oGame_Manager_Draw_0(CInstance* self, CInstance* other);

// The game manager writes sprite_world on the hero's unit right after creating the hero, so unit
// must be set by the time creation returns.
void vtl_Object_oHero_Create_0(CInstance* self, CInstance* other);
// Step subtype 1 is the begin step event, which runs for all instances before any normal step
// event of the same frame.
void vtl_Object_oHero_Step_1(CInstance* self, CInstance* other);

void vtl_Object_oNPC_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_Draw_0(CInstance* self, CInstance* other);

void vtl_Object_oInteraction_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oInteraction_Other_10(CInstance* self, CInstance* other);

// The sandbox ships, each with its Create and user event 0.
void vtl_Object_oNPC_debug1_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug1_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug2_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug2_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug3_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug3_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug4_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug4_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addfighter_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addfighter_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addcorvette_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addcorvette_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addfreighter_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addfreighter_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addmedistation_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addmedistation_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addcarrier_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addcarrier_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addexplorer_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addexplorer_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addpod_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addpod_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_emptyparty_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_emptyparty_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight1_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight1_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight2_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight2_Other_10(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight3_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight3_Other_10(CInstance* self, CInstance* other);

void vtl_Object_oMenu_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oMenu_Destroy_0(CInstance* self, CInstance* other);
void vtl_Object_oMenu_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oMenu_Draw_64(CInstance* self, CInstance* other);

void vtl_Object_oTextbox_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oTextbox_Destroy_0(CInstance* self, CInstance* other);
void vtl_Object_oTextbox_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oTextbox_Draw_0(CInstance* self, CInstance* other);

// Every object's pre-create event, in the objects' index order.
void vtl_Object_oDisplay_Manager_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oTitlescreen_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oDebug_log_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oGame_Manager_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oUnit_Spaceship_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oHero_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oCollision_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oInteraction_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug1_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug2_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug3_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug4_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addfighter_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addcorvette_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addfreighter_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addmedistation_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addcarrier_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addexplorer_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_addpod_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_emptyparty_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight1_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight2_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oNPC_debug_fight3_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oMenu_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oTextbox_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oTextbox_attack_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oBattle_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oProjectile_PreCreate_0(CInstance* self, CInstance* other);
// Pre-create runs before Create, so the values the text's Create assigns, such as the duration of
// 60, replace whatever was set here under the same names.
void vtl_Object_oVFX_text_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_explosion1_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_explosion2_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_shield_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_buff_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_heal_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_cast_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_dispel_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_debuff_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_emit_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_crewkill_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_laser_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oProjectile_Railgun_PreCreate_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_laser2_PreCreate_0(CInstance* self, CInstance* other);
