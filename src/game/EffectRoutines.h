// The battle's visual effects (short-lived instances that play once and
// destroy themselves), the outlined text, the battle's announcement box and
// the masked drawing.
#pragma once

#include "game/GameRoutines.h"

// Declares two kinds of entry point for the battle's visuals. The script functions share one
// signature: arguments arrive as argCount pointers in args, and the return value goes through
// result. The object events receive only the two instances and return nothing, so whatever an
// effect needs from one event to the next has to be kept outside the call, for example in fields
// of self.
void vtl_Script_vfx(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_vfx_text(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
void vtl_Script_draw_text_outlined(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                   ScriptValue** args);
void vtl_Script_textbox_attack(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                               ScriptValue** args);
void vtl_Script_apply_mask(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);

// Create runs once when an instance is made; Step and Draw then run every frame, Step first, so
// Draw sees the values Step has just updated.
void vtl_Object_oVFX_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_Draw_0(CInstance* self, CInstance* other);
void vtl_Object_oProjectile_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oProjectile_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_text_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_text_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_text_Draw_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_explosion1_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_explosion2_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_explosion2_Draw_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_laser_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_laser_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oVFX_laser_Draw_0(CInstance* self, CInstance* other);
// The box is an object with its own events, separate from the textbox_attack script above.
void vtl_Object_oTextbox_attack_Create_0(CInstance* self, CInstance* other);
void vtl_Object_oTextbox_attack_Step_0(CInstance* self, CInstance* other);
void vtl_Object_oTextbox_attack_Draw_0(CInstance* self, CInstance* other);
