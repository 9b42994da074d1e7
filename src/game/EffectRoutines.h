// The battle's visual effects (short-lived instances that play once and
// destroy themselves), the outlined text, the battle's announcement box and
// the masked drawing.
#pragma once

#include "game/GameRoutines.h"

GAME_SCRIPT_ROUTINE(vfx);
GAME_SCRIPT_ROUTINE(vfx_text);
GAME_SCRIPT_ROUTINE(draw_text_outlined);
GAME_SCRIPT_ROUTINE(textbox_attack);
GAME_SCRIPT_ROUTINE(apply_mask);

GAME_EVENT_ROUTINE(oVFX, Create_0);
GAME_EVENT_ROUTINE(oVFX, Step_0);
GAME_EVENT_ROUTINE(oVFX, Draw_0);
GAME_EVENT_ROUTINE(oProjectile, Create_0);
GAME_EVENT_ROUTINE(oProjectile, Step_0);
GAME_EVENT_ROUTINE(oVFX_text, Create_0);
GAME_EVENT_ROUTINE(oVFX_text, Step_0);
GAME_EVENT_ROUTINE(oVFX_text, Draw_0);
GAME_EVENT_ROUTINE(oVFX_explosion1, Create_0);
GAME_EVENT_ROUTINE(oVFX_explosion2, Create_0);
GAME_EVENT_ROUTINE(oVFX_explosion2, Draw_0);
GAME_EVENT_ROUTINE(oVFX_laser, Create_0);
GAME_EVENT_ROUTINE(oVFX_laser, Step_0);
GAME_EVENT_ROUTINE(oVFX_laser, Draw_0);
GAME_EVENT_ROUTINE(oTextbox_attack, Create_0);
GAME_EVENT_ROUTINE(oTextbox_attack, Step_0);
GAME_EVENT_ROUTINE(oTextbox_attack, Draw_0);
