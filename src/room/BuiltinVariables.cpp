// The built-in variable table (see BuiltinVariables.h).
#include "room/BuiltinVariables.h"

#include "instance/GlobalVariables.h"
#include "instance/InstanceVariables.h"
#include "instance/PhysicsVariables.h"
#include "instance/RoomVariables.h"
#include "instance/VariableConversions.h"
#include "data/Room.h"
#include "instance/CurrentRoom.h"
#include "room/FrameStep.h"
#include "room/Layer.h"
#include "vm/Instance.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

namespace {

// ---- Variables over the room layer's data ----

// layer: the id of the layer the instance is on, -1 when it is on none or
// on a layer made only to hold instances of a depth.
VAR_GETTER(Layer)
{
    const CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr) {
        Var_ReturnUndefined(out);
        return true;
    }
    const RoomLayer* layer = (instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0
                                 ? Layer_FindById(Run_Room, instance->m_layerId)
                                 : nullptr;
    Var_ReturnNumber(out, layer != nullptr && !layer->dynamic ? layer->id : -1);
    return true;
}
// Moves the instance onto the layer of the id (taking its depth); an id that
// names no layer leaves it on none, with that id stored.
VAR_SETTER(Layer)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    Layer_RemoveInstance(Run_Room, instance);
    instance->m_layerId = Var_Truncate(Var_Number(value));
    if (RoomLayer* layer = Layer_FindById(Run_Room, instance->m_layerId))
        Layer_AddInstanceToLayer(Run_Room, layer, instance);
    return true;
}

VAR_GETTER(DeltaTime)
{
    Var_ReturnNumber(out, static_cast<double>(FrameStep_Delta()));
    return true;
}

// The rate the last step's duration gives, as a single-precision number.
VAR_GETTER(FpsReal)
{
    const int64_t delta = FrameStep_Delta();
    Var_ReturnNumber(out, delta > 0 ? static_cast<float>(1000000.0 / static_cast<double>(delta)) : 0.0f);
    return true;
}

// The reserved ids 203 and 204.
VAR_GETTER(Reserved)
{
    Var_ReturnUndefined(out);
    return true;
}

#define REGISTER(name, Name) RegisterBuiltinVariable(name, VarGet_##Name, VarSet_##Name)
#define REGISTER_READ_ONLY(name, Name) RegisterBuiltinVariable(name, VarGet_##Name, nullptr)

}  // namespace

void BuiltinVariables_Init()
{
    BuiltinVariables_RegisterInstance();
    BuiltinVariables_RegisterGlobal();
}

void BuiltinVariables_RegisterInstance()
{
    REGISTER("x", X);
    REGISTER("y", Y);
    REGISTER("xprevious", XPrevious);
    REGISTER("yprevious", YPrevious);
    REGISTER("xstart", XStart);
    REGISTER("ystart", YStart);
    REGISTER("hspeed", HSpeed);
    REGISTER("vspeed", VSpeed);
    REGISTER("direction", Direction);
    REGISTER("speed", Speed);
    REGISTER("friction", Friction);
    REGISTER("gravity", Gravity);
    REGISTER("gravity_direction", GravityDirection);
    REGISTER_READ_ONLY("in_collision_tree", InCollisionTree);
    REGISTER_READ_ONLY("object_index", ObjectIndex);
    REGISTER_READ_ONLY("id", Id);
    REGISTER("alarm", Alarm);
    REGISTER("solid", Solid);
    REGISTER("visible", Visible);
    REGISTER("persistent", Persistent);
    REGISTER("depth", Depth);
    REGISTER_READ_ONLY("bbox_left", BBoxLeft);
    REGISTER_READ_ONLY("bbox_right", BBoxRight);
    REGISTER_READ_ONLY("bbox_top", BBoxTop);
    REGISTER_READ_ONLY("bbox_bottom", BBoxBottom);
    REGISTER("sprite_index", SpriteIndex);
    REGISTER("image_index", ImageIndex);
    REGISTER("image_single", ImageSingle);
    REGISTER_READ_ONLY("image_number", ImageNumber);
    REGISTER_READ_ONLY("sprite_width", SpriteWidth);
    REGISTER_READ_ONLY("sprite_height", SpriteHeight);
    REGISTER_READ_ONLY("sprite_xoffset", SpriteXOffset);
    REGISTER_READ_ONLY("sprite_yoffset", SpriteYOffset);
    REGISTER("image_xscale", ImageXScale);
    REGISTER("image_yscale", ImageYScale);
    REGISTER("image_angle", ImageAngle);
    REGISTER("image_alpha", ImageAlpha);
    REGISTER("image_blend", ImageBlend);
    REGISTER("image_speed", ImageSpeed);
    REGISTER("mask_index", MaskIndex);
    REGISTER_READ_ONLY("path_index", PathIndex);
    REGISTER("path_position", PathPosition);
    REGISTER("path_positionprevious", PathPositionPrevious);
    REGISTER("path_speed", PathSpeed);
    REGISTER("path_scale", PathScale);
    REGISTER("path_orientation", PathOrientation);
    REGISTER("path_endaction", PathEndAction);
    REGISTER("timeline_index", TimelineIndex);
    REGISTER("timeline_position", TimelinePosition);
    REGISTER("timeline_speed", TimelineSpeed);
    REGISTER("timeline_running", TimelineRunning);
    REGISTER("timeline_loop", TimelineLoop);
    REGISTER_READ_ONLY("async_load", AsyncLoad);
    REGISTER_READ_ONLY("event_data", EventData);
    REGISTER_READ_ONLY("iap_data", IapData);
    REGISTER("phy_rotation", PhyRotation);
    REGISTER("phy_position_x", PhyPositionX);
    REGISTER("phy_position_y", PhyPositionY);
    REGISTER("phy_angular_velocity", PhyAngularVelocity);
    REGISTER("phy_linear_velocity_x", PhyLinearVelocityX);
    REGISTER("phy_linear_velocity_y", PhyLinearVelocityY);
    REGISTER("phy_speed_x", PhySpeedX);
    REGISTER("phy_speed_y", PhySpeedY);
    REGISTER("phy_angular_damping", PhyAngularDamping);
    REGISTER("phy_linear_damping", PhyLinearDamping);
    REGISTER("phy_bullet", PhyBullet);
    REGISTER("phy_fixed_rotation", PhyFixedRotation);
    REGISTER("phy_active", PhyActive);
    REGISTER_READ_ONLY("phy_mass", PhyMass);
    REGISTER_READ_ONLY("phy_inertia", PhyInertia);
    REGISTER_READ_ONLY("phy_com_x", PhyComX);
    REGISTER_READ_ONLY("phy_com_y", PhyComY);
    REGISTER_READ_ONLY("phy_speed", PhySpeed);
    REGISTER_READ_ONLY("phy_dynamic", PhyDynamic);
    REGISTER_READ_ONLY("phy_kinematic", PhyKinematic);
    REGISTER_READ_ONLY("phy_sleeping", PhySleeping);
    REGISTER_READ_ONLY("phy_position_xprevious", PhyPositionXPrevious);
    REGISTER_READ_ONLY("phy_position_yprevious", PhyPositionYPrevious);
    REGISTER_READ_ONLY("phy_collision_points", PhyCollisionPoints);
    REGISTER_READ_ONLY("phy_collision_x", PhyCollisionX);
    REGISTER_READ_ONLY("phy_collision_y", PhyCollisionY);
    REGISTER_READ_ONLY("phy_col_normal_x", PhyColNormalX);
    REGISTER_READ_ONLY("phy_col_normal_y", PhyColNormalY);
    REGISTER_READ_ONLY("display_aa", DisplayAA);
    REGISTER_READ_ONLY("delta_time", DeltaTime);
    REGISTER_READ_ONLY("webgl_enabled", WebglEnabled);
    REGISTER("layer", Layer);
}

void BuiltinVariables_RegisterGlobal()
{
    REGISTER_READ_ONLY("argument_relative", ArgumentRelative);
    REGISTER("argument", Argument);
    static const char* const kArgumentNames[16] = {
        "argument0", "argument1", "argument2",  "argument3",  "argument4",  "argument5",  "argument6",  "argument7",
        "argument8", "argument9", "argument10", "argument11", "argument12", "argument13", "argument14", "argument15",
    };
    for (int n = 0; n < 16; ++n)
        RegisterBuiltinVariable(kArgumentNames[n], ArgumentNRoutines[n].getter, ArgumentNRoutines[n].setter);
    REGISTER_READ_ONLY("argument_count", ArgumentCount);
    REGISTER_READ_ONLY("debug_mode", DebugMode);
    REGISTER_READ_ONLY("pointer_invalid", PointerInvalid);
    REGISTER_READ_ONLY("pointer_null", PointerNull);
    REGISTER_READ_ONLY("undefined", Undefined);
    REGISTER("room", Room);
    REGISTER_READ_ONLY("room_first", RoomFirst);
    REGISTER_READ_ONLY("room_last", RoomLast);
    REGISTER("transition_kind", TransitionKind);
    REGISTER("transition_steps", TransitionSteps);
    REGISTER("score", Score);
    REGISTER("lives", Lives);
    REGISTER("health", Health);
    REGISTER_READ_ONLY("game_id", GameId);
    REGISTER_READ_ONLY("game_guid", GameGuid);
    REGISTER_READ_ONLY("game_display_name", GameDisplayName);
    REGISTER_READ_ONLY("game_project_name", GameProjectName);
    REGISTER_READ_ONLY("game_save_id", GameSaveId);
    REGISTER_READ_ONLY("working_directory", WorkingDirectory);
    REGISTER_READ_ONLY("temp_directory", TempDirectory);
    REGISTER_READ_ONLY("program_directory", ProgramDirectory);
    REGISTER_READ_ONLY("instance_count", InstanceCount);
    REGISTER_READ_ONLY("instance_id", InstanceId);
    REGISTER("room_width", RoomWidth);
    REGISTER("room_height", RoomHeight);
    REGISTER("room_caption", RoomCaption);
    REGISTER("room_speed", RoomSpeed);
    REGISTER("room_persistent", RoomPersistent);
    REGISTER("background_color", BackgroundColor);
    REGISTER("background_showcolor", BackgroundShowColor);
    REGISTER("background_colour", BackgroundColor);
    REGISTER("background_showcolour", BackgroundShowColor);
    REGISTER("background_visible", BackgroundVisible);
    REGISTER("background_foreground", BackgroundForeground);
    REGISTER("background_index", BackgroundIndex);
    REGISTER("background_x", BackgroundX);
    REGISTER("background_y", BackgroundY);
    REGISTER_READ_ONLY("background_width", BackgroundWidth);
    REGISTER_READ_ONLY("background_height", BackgroundHeight);
    REGISTER("background_htiled", BackgroundHTiled);
    REGISTER("background_vtiled", BackgroundVTiled);
    REGISTER("background_xscale", BackgroundXScale);
    REGISTER("background_yscale", BackgroundYScale);
    REGISTER("background_hspeed", BackgroundHSpeed);
    REGISTER("background_vspeed", BackgroundVSpeed);
    REGISTER("background_blend", BackgroundBlend);
    REGISTER("background_alpha", BackgroundAlpha);
    REGISTER("view_enabled", ViewEnabled);
    REGISTER_READ_ONLY("view_current", ViewCurrent);
    REGISTER("view_visible", ViewVisible);
    REGISTER("view_xview", ViewXView);
    REGISTER("view_yview", ViewYView);
    REGISTER("view_wview", ViewWView);
    REGISTER("view_hview", ViewHView);
    REGISTER("view_xport", ViewXPort);
    REGISTER("view_yport", ViewYPort);
    REGISTER("view_wport", ViewWPort);
    REGISTER("view_hport", ViewHPort);
    REGISTER("view_angle", ViewAngle);
    REGISTER("view_hborder", ViewHBorder);
    REGISTER("view_vborder", ViewVBorder);
    REGISTER("view_hspeed", ViewHSpeed);
    REGISTER("view_vspeed", ViewVSpeed);
    REGISTER("view_object", ViewObject);
    REGISTER("view_surface_id", ViewSurfaceId);
    REGISTER("view_camera", ViewCamera);
    REGISTER_READ_ONLY("mouse_x", MouseX);
    REGISTER_READ_ONLY("mouse_y", MouseY);
    REGISTER("mouse_button", MouseButton);
    REGISTER("mouse_lastbutton", MouseLastButton);
    REGISTER("keyboard_key", KeyboardKey);
    REGISTER("keyboard_lastkey", KeyboardLastKey);
    REGISTER("keyboard_lastchar", KeyboardLastChar);
    REGISTER("keyboard_string", KeyboardString);
    REGISTER("cursor_sprite", CursorSprite);
    REGISTER("show_score", ShowScore);
    REGISTER("show_lives", ShowLives);
    REGISTER("show_health", ShowHealth);
    REGISTER("caption_score", CaptionScore);
    REGISTER("caption_lives", CaptionLives);
    REGISTER("caption_health", CaptionHealth);
    REGISTER_READ_ONLY("fps", Fps);
    REGISTER_READ_ONLY("fps_real", FpsReal);
    REGISTER_READ_ONLY("current_time", CurrentTime);
    REGISTER_READ_ONLY("current_year", CurrentYear);
    REGISTER_READ_ONLY("current_month", CurrentMonth);
    REGISTER_READ_ONLY("current_day", CurrentDay);
    REGISTER_READ_ONLY("current_weekday", CurrentWeekday);
    REGISTER_READ_ONLY("current_hour", CurrentHour);
    REGISTER_READ_ONLY("current_minute", CurrentMinute);
    REGISTER_READ_ONLY("current_second", CurrentSecond);
    REGISTER_READ_ONLY("event_type", EventType);
    REGISTER_READ_ONLY("event_number", EventNumber);
    REGISTER_READ_ONLY("event_object", EventObject);
    REGISTER_READ_ONLY("event_action", EventAction);
    REGISTER_READ_ONLY("secure_mode", SecureMode);
    REGISTER("error_occurred", ErrorOccurred);
    REGISTER("error_last", ErrorLast);
    // Ids 203 and 204 name no variable; their names cannot be written in a
    // script, so nothing resolves to them.
    RegisterBuiltinVariable("<reserved 203>", VarGet_Reserved, nullptr);
    RegisterBuiltinVariable("<reserved 204>", VarGet_Reserved, nullptr);
    REGISTER_READ_ONLY("application_surface", ApplicationSurface);
    REGISTER("font_texture_page_size", FontTexturePageSize);
    REGISTER_READ_ONLY("os_type", OsType);
    REGISTER_READ_ONLY("os_device", OsDevice);
    REGISTER_READ_ONLY("os_version", OsVersion);
    REGISTER_READ_ONLY("os_browser", OsBrowser);
    REGISTER_READ_ONLY("browser_width", BrowserWidth);
    REGISTER_READ_ONLY("browser_height", BrowserHeight);
}
