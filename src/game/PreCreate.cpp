// Every object's pre-create event hands on to its parent's.
#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "instance/EventFunctions.h"

void vtl_Object_oDisplay_Manager_PreCreate_0(CInstance* self, CInstance* other)
{
    // The frame has to be a named local: it then lives until the function returns and so spans the
    // inherited call, where a temporary would be gone after this statement.
    GameFrame frame("vtl_Object_oDisplay_Manager_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oTitlescreen_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTitlescreen_PreCreate_0");
    frame.Line(1);
    // Both pointers go on unchanged, so the parent's event works on this very instance and sees
    // the same other.
    Direct_event_inherited(self, other);
}

void vtl_Object_oDebug_log_PreCreate_0(CInstance* self, CInstance* other)
{
    // When this pattern is copied for a new object, the string has to change along with the
    // function name, or the frame would carry another object's name.
    GameFrame frame("vtl_Object_oDebug_log_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oGame_Manager_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oGame_Manager_PreCreate_0");
    frame.Line(1);
    // Values set before this call could be overwritten by the parent's event, while values set
    // after it have the last word within pre-create.
    Direct_event_inherited(self, other);
}

// create_unit makes these ships. This event is over when instance_create_depth returns, so the
// unit_type, name, sprite and stats written afterwards win over defaults from here; a class
// outside 0 to 6 gets only unit_type and keeps the rest.
void vtl_Object_oUnit_Spaceship_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oUnit_Spaceship_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// AddShip later reads and replaces the unit slot on the Hero; this body does not fill it.
void vtl_Object_oHero_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oHero_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oCollision_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oCollision_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// The call names no parent, so nothing in this body fixes which object's event runs next.
void vtl_Object_oInteraction_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oInteraction_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// SetUp makes an inherited call as well, but from the Create event, so it does not stand in for
// this one.
void vtl_Object_oNPC_debug1_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug1_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// The name and text id 1 arrive only with SetUp in Create, so the parent's pre-create code cannot
// count on them yet.
void vtl_Object_oNPC_debug2_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug2_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug3_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug3_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// Talk reads interaction alone, so a value left in interact2 during creation makes no difference
// to the four talkers.
void vtl_Object_oNPC_debug4_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug4_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// SetUp writes no interact2, and FirstStage needs 0 there for the first talk to explain. With a 1
// left over from creation, the first talk would hand over a ship at once.
void vtl_Object_oNPC_debug_addfighter_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addfighter_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_addcorvette_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addcorvette_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_addfreighter_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addfreighter_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_addmedistation_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addmedistation_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_addcarrier_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addcarrier_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_addexplorer_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addexplorer_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// SetUp assigns name and interaction after its own inherited call, so values a parent gives these
// two, in either event, do not last.
void vtl_Object_oNPC_debug_addpod_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_addpod_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// For this ship a 1 in interact2 after creation would cut the party down on the first talk,
// without showing text 24.
void vtl_Object_oNPC_debug_emptyparty_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_emptyparty_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_fight1_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight1_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_fight2_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight2_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oNPC_debug_fight3_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oNPC_debug_fight3_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oMenu_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oMenu_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oTextbox_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oTextbox_attack_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oTextbox_attack_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oBattle_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oBattle_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// Create in Projectile.cpp then sets target_x and target_y to -1 and spd to 0.25, so values given
// to these three here would not last.
void vtl_Object_oProjectile_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oProjectile_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_text_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_text_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_explosion1_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_explosion1_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_explosion2_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_explosion2_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// Being a local, the frame is also destroyed if an exception leaves the inherited call and is
// caught further up.
void vtl_Object_oVFX_shield_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_shield_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_buff_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_buff_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_heal_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_heal_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_cast_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_cast_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_dispel_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_dispel_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_debuff_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_debuff_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_emit_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_emit_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_crewkill_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_crewkill_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

void vtl_Object_oVFX_laser_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_laser_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// The target_x, target_y and spd that the step in Projectile.cpp reads are not set in this body;
// an instance that runs that step needs them beforehand.
void vtl_Object_oProjectile_Railgun_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oProjectile_Railgun_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}

// This function shares no code with the one for oVFX_laser, so a change meant for both has to be
// made twice.
void vtl_Object_oVFX_laser2_PreCreate_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oVFX_laser2_PreCreate_0");
    frame.Line(1);
    Direct_event_inherited(self, other);
}
