// The constant table and the built-in constants.
#include "data/Constants.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "data/BackgroundTable.h"
#include "data/FontTable.h"
#include "data/GameDataFile.h"
#include "data/OSConstants.h"
#include "data/Objects.h"
#include "data/Options.h"
#include "data/Path.h"
#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "data/TimeLine.h"
#include "render/Shader.h"
#include "vm/MemoryManager.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// Row i of s_names and row i of s_values together make one constant. Rows are only appended and
// keep the order of registration, which the searches rely on: they run from the last row down, so
// a later row hides an earlier one of the same name.
char** s_names = nullptr;
// Rows from s_count up to s_capacity are raw memory that holds no constructed ScriptValue, so
// nothing may read, assign or release them.
ScriptValue* s_values = nullptr;
// Rows in use, which is also the index of the next free row. It never exceeds s_capacity.
int32_t s_count = 0;
// Rows the two tables have room for: they grow by half again, not by one
// row per constant (each game registers some two thousand).
int32_t s_capacity = 0;

// Which of the game-dependent groups have been registered.
bool s_version2GroupAdded = false;
// Stands for the CONSTANT_NOT_VERSION2 rows. It is separate from the version 2 flag, so a run that
// sees both kinds of game registers each group once.
bool s_legacyGroupAdded = false;
// Stands for the CONSTANT_NOT_STEAM rows, which are dll_cdecl and dll_stdcall.
bool s_callingConventionsAdded = false;

// Decides when a row of kBuiltins enters the table. CONSTANT_ALWAYS rows go in through
// Constants_RegisterBuiltins, the other three through Constants_RegisterRuntimeGroup once the kind
// of game is known.
enum ConstantGroup : uint8_t {
    CONSTANT_ALWAYS,
    CONSTANT_VERSION2,
    CONSTANT_NOT_VERSION2,
    CONSTANT_NOT_STEAM,
};

// One row of the built-in table. It holds plain numbers only; a built-in with a string value would
// need another path than RegisterGroup, which hands each row to Constant_AddReal.
struct BuiltinConstant {
    // Must match the script's spelling in case as well, because FindExact compares with strcmp.
    // RegisterGroup passes it to Constant_Add, which stores a duplicate.
    const char* name;
    // Colours carry red in the low byte, then green, then blue. c_orange is 4235519, or 0x40A0FF,
    // which reads as red 255, green 160 and blue 64.
    double value;
    // A row belongs to exactly one group, so a constant needed in every game has to be
    // CONSTANT_ALWAYS rather than being listed once for each kind.
    ConstantGroup group;
};

// pi is the single-precision value of pi widened to double.
const BuiltinConstant kBuiltins[] = {
    {"self", -1, CONSTANT_ALWAYS},
    {"other", -2, CONSTANT_ALWAYS},
    {"all", -3, CONSTANT_ALWAYS},
    {"noone", -4, CONSTANT_ALWAYS},
    {"global", -5, CONSTANT_ALWAYS},
    {"local", -7, CONSTANT_ALWAYS},
    {"true", 1, CONSTANT_ALWAYS},
    {"false", 0, CONSTANT_ALWAYS},
    {"pi", 3.1415927410125732, CONSTANT_ALWAYS},
    {"pr_pointlist", 1, CONSTANT_ALWAYS},
    {"pr_linelist", 2, CONSTANT_ALWAYS},
    {"pr_linestrip", 3, CONSTANT_ALWAYS},
    {"pr_trianglelist", 4, CONSTANT_ALWAYS},
    {"pr_trianglestrip", 5, CONSTANT_ALWAYS},
    {"pr_trianglefan", 6, CONSTANT_ALWAYS},
    {"c_aqua", 16776960, CONSTANT_ALWAYS},
    {"c_black", 0, CONSTANT_ALWAYS},
    {"c_blue", 16711680, CONSTANT_ALWAYS},
    {"c_dkgray", 4210752, CONSTANT_ALWAYS},
    {"c_fuchsia", 16711935, CONSTANT_ALWAYS},
    {"c_gray", 8421504, CONSTANT_ALWAYS},
    {"c_green", 32768, CONSTANT_ALWAYS},
    {"c_lime", 65280, CONSTANT_ALWAYS},
    {"c_ltgray", 12632256, CONSTANT_ALWAYS},
    {"c_maroon", 128, CONSTANT_ALWAYS},
    {"c_navy", 8388608, CONSTANT_ALWAYS},
    {"c_olive", 32896, CONSTANT_ALWAYS},
    {"c_purple", 8388736, CONSTANT_ALWAYS},
    {"c_red", 255, CONSTANT_ALWAYS},
    {"c_silver", 12632256, CONSTANT_ALWAYS},
    {"c_teal", 8421376, CONSTANT_ALWAYS},
    {"c_white", 16777215, CONSTANT_ALWAYS},
    {"c_yellow", 65535, CONSTANT_ALWAYS},
    {"c_orange", 4235519, CONSTANT_ALWAYS},
    {"bm_normal", 0, CONSTANT_ALWAYS},
    {"bm_add", 1, CONSTANT_ALWAYS},
    {"bm_max", 2, CONSTANT_ALWAYS},
    {"bm_subtract", 3, CONSTANT_ALWAYS},
    {"bm_zero", 1, CONSTANT_ALWAYS},
    {"bm_one", 2, CONSTANT_ALWAYS},
    {"bm_src_color", 3, CONSTANT_ALWAYS},
    {"bm_src_colour", 3, CONSTANT_ALWAYS},
    {"bm_inv_src_color", 4, CONSTANT_ALWAYS},
    {"bm_inv_src_colour", 4, CONSTANT_ALWAYS},
    {"bm_src_alpha", 5, CONSTANT_ALWAYS},
    {"bm_inv_src_alpha", 6, CONSTANT_ALWAYS},
    {"bm_dest_alpha", 7, CONSTANT_ALWAYS},
    {"bm_inv_dest_alpha", 8, CONSTANT_ALWAYS},
    {"bm_dest_color", 9, CONSTANT_ALWAYS},
    {"bm_dest_colour", 9, CONSTANT_ALWAYS},
    {"bm_inv_dest_colour", 10, CONSTANT_ALWAYS},
    {"bm_src_alpha_sat", 11, CONSTANT_ALWAYS},
    {"tf_point", 0, CONSTANT_VERSION2},
    {"tf_linear", 1, CONSTANT_VERSION2},
    {"tf_anisotropic", 2, CONSTANT_VERSION2},
    {"mip_off", 0, CONSTANT_VERSION2},
    {"mip_on", 1, CONSTANT_VERSION2},
    {"mip_markedonly", 2, CONSTANT_VERSION2},
    {"audio_falloff_none", 0, CONSTANT_ALWAYS},
    {"audio_falloff_inverse_distance", 1, CONSTANT_ALWAYS},
    {"audio_falloff_inverse_distance_clamped", 2, CONSTANT_ALWAYS},
    {"audio_falloff_linear_distance", 3, CONSTANT_ALWAYS},
    {"audio_falloff_linear_distance_clamped", 4, CONSTANT_ALWAYS},
    {"audio_falloff_exponent_distance", 5, CONSTANT_ALWAYS},
    {"audio_falloff_exponent_distance_clamped", 6, CONSTANT_ALWAYS},
    {"audio_old_system", 0, CONSTANT_ALWAYS},
    {"audio_new_system", 1, CONSTANT_ALWAYS},
    {"audio_mono", 0, CONSTANT_ALWAYS},
    {"audio_stereo", 1, CONSTANT_ALWAYS},
    {"audio_3d", 2, CONSTANT_ALWAYS},
    {"fa_left", 0, CONSTANT_ALWAYS},
    {"fa_center", 1, CONSTANT_ALWAYS},
    {"fa_right", 2, CONSTANT_ALWAYS},
    {"fa_top", 0, CONSTANT_ALWAYS},
    {"fa_middle", 1, CONSTANT_ALWAYS},
    {"fa_bottom", 2, CONSTANT_ALWAYS},
    {"mb_any", -1, CONSTANT_ALWAYS},
    {"mb_none", 0, CONSTANT_ALWAYS},
    {"mb_left", 1, CONSTANT_ALWAYS},
    {"mb_right", 2, CONSTANT_ALWAYS},
    {"mb_middle", 3, CONSTANT_ALWAYS},
    {"vk_nokey", 0, CONSTANT_ALWAYS},
    {"vk_anykey", 1, CONSTANT_ALWAYS},
    {"vk_enter", 13, CONSTANT_ALWAYS},
    {"vk_return", 13, CONSTANT_ALWAYS},
    {"vk_shift", 16, CONSTANT_ALWAYS},
    {"vk_control", 17, CONSTANT_ALWAYS},
    {"vk_alt", 18, CONSTANT_ALWAYS},
    {"vk_escape", 27, CONSTANT_ALWAYS},
    {"vk_space", 32, CONSTANT_ALWAYS},
    {"vk_backspace", 8, CONSTANT_ALWAYS},
    {"vk_tab", 9, CONSTANT_ALWAYS},
    {"vk_pause", 19, CONSTANT_ALWAYS},
    {"vk_printscreen", 44, CONSTANT_ALWAYS},
    {"vk_left", 37, CONSTANT_ALWAYS},
    {"vk_right", 39, CONSTANT_ALWAYS},
    {"vk_up", 38, CONSTANT_ALWAYS},
    {"vk_down", 40, CONSTANT_ALWAYS},
    {"vk_home", 36, CONSTANT_ALWAYS},
    {"vk_end", 35, CONSTANT_ALWAYS},
    {"vk_delete", 46, CONSTANT_ALWAYS},
    {"vk_insert", 45, CONSTANT_ALWAYS},
    {"vk_pageup", 33, CONSTANT_ALWAYS},
    {"vk_pagedown", 34, CONSTANT_ALWAYS},
    {"vk_f1", 112, CONSTANT_ALWAYS},
    {"vk_f2", 113, CONSTANT_ALWAYS},
    {"vk_f3", 114, CONSTANT_ALWAYS},
    {"vk_f4", 115, CONSTANT_ALWAYS},
    {"vk_f5", 116, CONSTANT_ALWAYS},
    {"vk_f6", 117, CONSTANT_ALWAYS},
    {"vk_f7", 118, CONSTANT_ALWAYS},
    {"vk_f8", 119, CONSTANT_ALWAYS},
    {"vk_f9", 120, CONSTANT_ALWAYS},
    {"vk_f10", 121, CONSTANT_ALWAYS},
    {"vk_f11", 122, CONSTANT_ALWAYS},
    {"vk_f12", 123, CONSTANT_ALWAYS},
    {"vk_numpad0", 96, CONSTANT_ALWAYS},
    {"vk_numpad1", 97, CONSTANT_ALWAYS},
    {"vk_numpad2", 98, CONSTANT_ALWAYS},
    {"vk_numpad3", 99, CONSTANT_ALWAYS},
    {"vk_numpad4", 100, CONSTANT_ALWAYS},
    {"vk_numpad5", 101, CONSTANT_ALWAYS},
    {"vk_numpad6", 102, CONSTANT_ALWAYS},
    {"vk_numpad7", 103, CONSTANT_ALWAYS},
    {"vk_numpad8", 104, CONSTANT_ALWAYS},
    {"vk_numpad9", 105, CONSTANT_ALWAYS},
    {"vk_divide", 111, CONSTANT_ALWAYS},
    {"vk_multiply", 106, CONSTANT_ALWAYS},
    {"vk_subtract", 109, CONSTANT_ALWAYS},
    {"vk_add", 107, CONSTANT_ALWAYS},
    {"vk_decimal", 110, CONSTANT_ALWAYS},
    {"vk_lshift", 160, CONSTANT_ALWAYS},
    {"vk_lcontrol", 162, CONSTANT_ALWAYS},
    {"vk_lalt", 164, CONSTANT_ALWAYS},
    {"vk_rshift", 161, CONSTANT_ALWAYS},
    {"vk_rcontrol", 163, CONSTANT_ALWAYS},
    {"vk_ralt", 165, CONSTANT_ALWAYS},
    {"gp_face1", 32769, CONSTANT_ALWAYS},
    {"gp_face2", 32770, CONSTANT_ALWAYS},
    {"gp_face3", 32771, CONSTANT_ALWAYS},
    {"gp_face4", 32772, CONSTANT_ALWAYS},
    {"gp_shoulderl", 32773, CONSTANT_ALWAYS},
    {"gp_shoulderr", 32774, CONSTANT_ALWAYS},
    {"gp_shoulderlb", 32775, CONSTANT_ALWAYS},
    {"gp_shoulderrb", 32776, CONSTANT_ALWAYS},
    {"gp_select", 32777, CONSTANT_ALWAYS},
    {"gp_start", 32778, CONSTANT_ALWAYS},
    {"gp_stickl", 32779, CONSTANT_ALWAYS},
    {"gp_stickr", 32780, CONSTANT_ALWAYS},
    {"gp_padu", 32781, CONSTANT_ALWAYS},
    {"gp_padd", 32782, CONSTANT_ALWAYS},
    {"gp_padl", 32783, CONSTANT_ALWAYS},
    {"gp_padr", 32784, CONSTANT_ALWAYS},
    {"gp_axislh", 32785, CONSTANT_ALWAYS},
    {"gp_axislv", 32786, CONSTANT_ALWAYS},
    {"gp_axisrh", 32787, CONSTANT_ALWAYS},
    {"gp_axisrv", 32788, CONSTANT_ALWAYS},
    {"ev_create", 0, CONSTANT_ALWAYS},
    {"ev_destroy", 1, CONSTANT_ALWAYS},
    {"ev_clean_up", 12, CONSTANT_ALWAYS},
    {"ev_step", 3, CONSTANT_ALWAYS},
    {"ev_alarm", 2, CONSTANT_ALWAYS},
    {"ev_keyboard", 5, CONSTANT_ALWAYS},
    {"ev_mouse", 6, CONSTANT_ALWAYS},
    {"ev_collision", 4, CONSTANT_ALWAYS},
    {"ev_other", 7, CONSTANT_ALWAYS},
    {"ev_draw", 8, CONSTANT_ALWAYS},
    {"ev_keypress", 9, CONSTANT_ALWAYS},
    {"ev_keyrelease", 10, CONSTANT_ALWAYS},
    {"ev_trigger", 11, CONSTANT_ALWAYS},
    {"ev_cleanup", 12, CONSTANT_VERSION2},
    {"ev_gesture", 13, CONSTANT_VERSION2},
    {"ev_pre_create", 14, CONSTANT_VERSION2},
    {"ev_left_button", 0, CONSTANT_ALWAYS},
    {"ev_right_button", 1, CONSTANT_ALWAYS},
    {"ev_middle_button", 2, CONSTANT_ALWAYS},
    {"ev_no_button", 3, CONSTANT_ALWAYS},
    {"ev_left_press", 4, CONSTANT_ALWAYS},
    {"ev_right_press", 5, CONSTANT_ALWAYS},
    {"ev_middle_press", 6, CONSTANT_ALWAYS},
    {"ev_left_release", 7, CONSTANT_ALWAYS},
    {"ev_right_release", 8, CONSTANT_ALWAYS},
    {"ev_middle_release", 9, CONSTANT_ALWAYS},
    {"ev_mouse_enter", 10, CONSTANT_ALWAYS},
    {"ev_mouse_leave", 11, CONSTANT_ALWAYS},
    {"ev_global_press", 12, CONSTANT_ALWAYS},
    {"ev_global_release", 13, CONSTANT_ALWAYS},
    {"ev_joystick1_left", 16, CONSTANT_ALWAYS},
    {"ev_joystick1_right", 17, CONSTANT_ALWAYS},
    {"ev_joystick1_up", 18, CONSTANT_ALWAYS},
    {"ev_joystick1_down", 19, CONSTANT_ALWAYS},
    {"ev_joystick1_button1", 21, CONSTANT_ALWAYS},
    {"ev_joystick1_button2", 22, CONSTANT_ALWAYS},
    {"ev_joystick1_button3", 23, CONSTANT_ALWAYS},
    {"ev_joystick1_button4", 24, CONSTANT_ALWAYS},
    {"ev_joystick1_button5", 25, CONSTANT_ALWAYS},
    {"ev_joystick1_button6", 26, CONSTANT_ALWAYS},
    {"ev_joystick1_button7", 27, CONSTANT_ALWAYS},
    {"ev_joystick1_button8", 28, CONSTANT_ALWAYS},
    {"ev_joystick2_left", 31, CONSTANT_ALWAYS},
    {"ev_joystick2_right", 32, CONSTANT_ALWAYS},
    {"ev_joystick2_up", 33, CONSTANT_ALWAYS},
    {"ev_joystick2_down", 34, CONSTANT_ALWAYS},
    {"ev_joystick2_button1", 36, CONSTANT_ALWAYS},
    {"ev_joystick2_button2", 37, CONSTANT_ALWAYS},
    {"ev_joystick2_button3", 38, CONSTANT_ALWAYS},
    {"ev_joystick2_button4", 39, CONSTANT_ALWAYS},
    {"ev_joystick2_button5", 40, CONSTANT_ALWAYS},
    {"ev_joystick2_button6", 41, CONSTANT_ALWAYS},
    {"ev_joystick2_button7", 42, CONSTANT_ALWAYS},
    {"ev_joystick2_button8", 43, CONSTANT_ALWAYS},
    {"ev_global_left_button", 50, CONSTANT_ALWAYS},
    {"ev_global_right_button", 51, CONSTANT_ALWAYS},
    {"ev_global_middle_button", 52, CONSTANT_ALWAYS},
    {"ev_global_left_press", 53, CONSTANT_ALWAYS},
    {"ev_global_right_press", 54, CONSTANT_ALWAYS},
    {"ev_global_middle_press", 55, CONSTANT_ALWAYS},
    {"ev_global_left_release", 56, CONSTANT_ALWAYS},
    {"ev_global_right_release", 57, CONSTANT_ALWAYS},
    {"ev_global_middle_release", 58, CONSTANT_ALWAYS},
    {"ev_mouse_wheel_up", 60, CONSTANT_ALWAYS},
    {"ev_mouse_wheel_down", 61, CONSTANT_ALWAYS},
    {"ev_outside", 0, CONSTANT_ALWAYS},
    {"ev_boundary", 1, CONSTANT_ALWAYS},
    {"ev_game_start", 2, CONSTANT_ALWAYS},
    {"ev_game_end", 3, CONSTANT_ALWAYS},
    {"ev_room_start", 4, CONSTANT_ALWAYS},
    {"ev_room_end", 5, CONSTANT_ALWAYS},
    {"ev_no_more_lives", 6, CONSTANT_ALWAYS},
    {"ev_animation_end", 7, CONSTANT_ALWAYS},
    {"ev_end_of_path", 8, CONSTANT_ALWAYS},
    {"ev_no_more_health", 9, CONSTANT_ALWAYS},
    {"ev_user0", 10, CONSTANT_ALWAYS},
    {"ev_user1", 11, CONSTANT_ALWAYS},
    {"ev_user2", 12, CONSTANT_ALWAYS},
    {"ev_user3", 13, CONSTANT_ALWAYS},
    {"ev_user4", 14, CONSTANT_ALWAYS},
    {"ev_user5", 15, CONSTANT_ALWAYS},
    {"ev_user6", 16, CONSTANT_ALWAYS},
    {"ev_user7", 17, CONSTANT_ALWAYS},
    {"ev_user8", 18, CONSTANT_ALWAYS},
    {"ev_user9", 19, CONSTANT_ALWAYS},
    {"ev_user10", 20, CONSTANT_ALWAYS},
    {"ev_user11", 21, CONSTANT_ALWAYS},
    {"ev_user12", 22, CONSTANT_ALWAYS},
    {"ev_user13", 23, CONSTANT_ALWAYS},
    {"ev_user14", 24, CONSTANT_ALWAYS},
    {"ev_user15", 25, CONSTANT_ALWAYS},
    {"ev_close_button", 30, CONSTANT_ALWAYS},
    {"ev_step_normal", 0, CONSTANT_ALWAYS},
    {"ev_step_begin", 1, CONSTANT_ALWAYS},
    {"ev_step_end", 2, CONSTANT_ALWAYS},
    {"ev_gesture_tap", 0, CONSTANT_VERSION2},
    {"ev_gesture_double_tap", 1, CONSTANT_VERSION2},
    {"ev_gesture_drag_start", 2, CONSTANT_VERSION2},
    {"ev_gesture_dragging", 3, CONSTANT_VERSION2},
    {"ev_gesture_drag_end", 4, CONSTANT_VERSION2},
    {"ev_gesture_flick", 5, CONSTANT_VERSION2},
    {"ev_gesture_pinch_start", 6, CONSTANT_VERSION2},
    {"ev_gesture_pinch_in", 7, CONSTANT_VERSION2},
    {"ev_gesture_pinch_out", 8, CONSTANT_VERSION2},
    {"ev_gesture_pinch_end", 9, CONSTANT_VERSION2},
    {"ev_gesture_rotate_start", 10, CONSTANT_VERSION2},
    {"ev_gesture_rotating", 11, CONSTANT_VERSION2},
    {"ev_gesture_rotate_end", 12, CONSTANT_VERSION2},
    {"ev_global_gesture_tap", 64, CONSTANT_VERSION2},
    {"ev_global_gesture_double_tap", 65, CONSTANT_VERSION2},
    {"ev_global_gesture_drag_start", 66, CONSTANT_VERSION2},
    {"ev_global_gesture_dragging", 67, CONSTANT_VERSION2},
    {"ev_global_gesture_drag_end", 68, CONSTANT_VERSION2},
    {"ev_global_gesture_flick", 69, CONSTANT_VERSION2},
    {"ev_global_gesture_pinch_start", 70, CONSTANT_VERSION2},
    {"ev_global_gesture_pinch_in", 71, CONSTANT_VERSION2},
    {"ev_global_gesture_pinch_out", 72, CONSTANT_VERSION2},
    {"ev_global_gesture_pinch_end", 73, CONSTANT_VERSION2},
    {"ev_global_gesture_rotate_start", 74, CONSTANT_VERSION2},
    {"ev_global_gesture_rotating", 75, CONSTANT_VERSION2},
    {"ev_global_gesture_rotate_end", 76, CONSTANT_VERSION2},
    {"ev_async", 62, CONSTANT_ALWAYS},
    {"ev_dialog", 63, CONSTANT_ALWAYS},
    {"ev_gui", 64, CONSTANT_ALWAYS},
    {"ev_iap", 66, CONSTANT_ALWAYS},
    {"ev_cloud", 67, CONSTANT_ALWAYS},
    {"ev_networking", 68, CONSTANT_ALWAYS},
    {"ev_steam", 69, CONSTANT_ALWAYS},
    {"ev_social", 70, CONSTANT_ALWAYS},
    {"ev_push_notification", 71, CONSTANT_ALWAYS},
    {"ev_save_load", 72, CONSTANT_ALWAYS},
    {"ev_audio_recording", 73, CONSTANT_ALWAYS},
    {"ev_audio_playback", 74, CONSTANT_ALWAYS},
    {"ev_system_event", 75, CONSTANT_ALWAYS},
    {"ty_real", 0, CONSTANT_ALWAYS},
    {"ty_string", 1, CONSTANT_ALWAYS},
    {"dll_cdecl", 0, CONSTANT_NOT_STEAM},
    {"dll_stdcall", 1, CONSTANT_NOT_STEAM},
    {"fa_readonly", 1, CONSTANT_ALWAYS},
    {"fa_hidden", 2, CONSTANT_ALWAYS},
    {"fa_sysfile", 4, CONSTANT_ALWAYS},
    {"fa_volumeid", 8, CONSTANT_ALWAYS},
    {"fa_directory", 16, CONSTANT_ALWAYS},
    {"fa_archive", 32, CONSTANT_ALWAYS},
    {"cr_default", 0, CONSTANT_ALWAYS},
    {"cr_none", -1, CONSTANT_ALWAYS},
    {"cr_arrow", -2, CONSTANT_ALWAYS},
    {"cr_cross", -3, CONSTANT_ALWAYS},
    {"cr_beam", -4, CONSTANT_ALWAYS},
    {"cr_size_nesw", -6, CONSTANT_ALWAYS},
    {"cr_size_ns", -7, CONSTANT_ALWAYS},
    {"cr_size_nwse", -8, CONSTANT_ALWAYS},
    {"cr_size_we", -9, CONSTANT_ALWAYS},
    {"cr_uparrow", -10, CONSTANT_ALWAYS},
    {"cr_hourglass", -11, CONSTANT_ALWAYS},
    {"cr_drag", -12, CONSTANT_ALWAYS},
    {"cr_nodrop", -13, CONSTANT_ALWAYS},
    {"cr_hsplit", -14, CONSTANT_ALWAYS},
    {"cr_vsplit", -15, CONSTANT_ALWAYS},
    {"cr_multidrag", -16, CONSTANT_ALWAYS},
    {"cr_sqlwait", -17, CONSTANT_ALWAYS},
    {"cr_no", -18, CONSTANT_ALWAYS},
    {"cr_appstart", -19, CONSTANT_ALWAYS},
    {"cr_help", -20, CONSTANT_ALWAYS},
    {"cr_handpoint", -21, CONSTANT_ALWAYS},
    {"cr_size_all", -22, CONSTANT_ALWAYS},
    {"pt_shape_pixel", 0, CONSTANT_ALWAYS},
    {"pt_shape_disk", 1, CONSTANT_ALWAYS},
    {"pt_shape_square", 2, CONSTANT_ALWAYS},
    {"pt_shape_line", 3, CONSTANT_ALWAYS},
    {"pt_shape_star", 4, CONSTANT_ALWAYS},
    {"pt_shape_circle", 5, CONSTANT_ALWAYS},
    {"pt_shape_ring", 6, CONSTANT_ALWAYS},
    {"pt_shape_sphere", 7, CONSTANT_ALWAYS},
    {"pt_shape_flare", 8, CONSTANT_ALWAYS},
    {"pt_shape_spark", 9, CONSTANT_ALWAYS},
    {"pt_shape_explosion", 10, CONSTANT_ALWAYS},
    {"pt_shape_cloud", 11, CONSTANT_ALWAYS},
    {"pt_shape_smoke", 12, CONSTANT_ALWAYS},
    {"pt_shape_snow", 13, CONSTANT_ALWAYS},
    {"ps_distr_linear", 0, CONSTANT_ALWAYS},
    {"ps_distr_gaussian", 1, CONSTANT_ALWAYS},
    {"ps_distr_invgaussian", 2, CONSTANT_ALWAYS},
    {"ps_shape_rectangle", 0, CONSTANT_ALWAYS},
    {"ps_shape_ellipse", 1, CONSTANT_ALWAYS},
    {"ps_shape_diamond", 2, CONSTANT_ALWAYS},
    {"ps_shape_line", 3, CONSTANT_ALWAYS},
    {"ps_force_constant", 0, CONSTANT_ALWAYS},
    {"ps_force_linear", 1, CONSTANT_ALWAYS},
    {"ps_force_quadratic", 2, CONSTANT_ALWAYS},
    {"ps_deflect_vertical", 0, CONSTANT_ALWAYS},
    {"ps_deflect_horizontal", 1, CONSTANT_ALWAYS},
    {"ps_change_all", 0, CONSTANT_ALWAYS},
    {"ps_change_shape", 1, CONSTANT_ALWAYS},
    {"ps_change_motion", 2, CONSTANT_ALWAYS},
    {"ef_explosion", 0, CONSTANT_ALWAYS},
    {"ef_ring", 1, CONSTANT_ALWAYS},
    {"ef_ellipse", 2, CONSTANT_ALWAYS},
    {"ef_firework", 3, CONSTANT_ALWAYS},
    {"ef_smoke", 4, CONSTANT_ALWAYS},
    {"ef_smokeup", 5, CONSTANT_ALWAYS},
    {"ef_star", 6, CONSTANT_ALWAYS},
    {"ef_spark", 7, CONSTANT_ALWAYS},
    {"ef_flare", 8, CONSTANT_ALWAYS},
    {"ef_cloud", 9, CONSTANT_ALWAYS},
    {"ef_rain", 10, CONSTANT_ALWAYS},
    {"ef_snow", 11, CONSTANT_ALWAYS},
    {"display_landscape", 0, CONSTANT_ALWAYS},
    {"display_portrait", 1, CONSTANT_ALWAYS},
    {"display_landscape_flipped", 2, CONSTANT_ALWAYS},
    {"display_portrait_flipped", 3, CONSTANT_ALWAYS},
    {"os_unknown", -1, CONSTANT_ALWAYS},
    {"os_win32", 0, CONSTANT_ALWAYS},
    {"os_windows", 0, CONSTANT_ALWAYS},
    {"os_macosx", 1, CONSTANT_ALWAYS},
    {"os_psp", 2, CONSTANT_NOT_VERSION2},
    {"os_ios", 3, CONSTANT_ALWAYS},
    {"os_android", 4, CONSTANT_ALWAYS},
    {"os_symbian", 5, CONSTANT_ALWAYS},
    {"os_linux", 6, CONSTANT_ALWAYS},
    {"os_winphone", 7, CONSTANT_ALWAYS},
    {"os_tizen", 8, CONSTANT_ALWAYS},
    {"os_win8native", 9, CONSTANT_ALWAYS},
    {"os_wiiu", 10, CONSTANT_ALWAYS},
    {"os_3ds", 11, CONSTANT_ALWAYS},
    {"os_psvita", 12, CONSTANT_ALWAYS},
    {"os_bb10", 13, CONSTANT_ALWAYS},
    {"os_ps4", 14, CONSTANT_ALWAYS},
    {"os_xboxone", 15, CONSTANT_ALWAYS},
    {"os_ps3", 16, CONSTANT_ALWAYS},
    {"os_xbox360", 17, CONSTANT_ALWAYS},
    {"os_uwp", 18, CONSTANT_ALWAYS},
    {"os_tvos", 20, CONSTANT_ALWAYS},
    {"phy_joint_anchor_1_x", 0, CONSTANT_ALWAYS},
    {"phy_joint_anchor_1_y", 1, CONSTANT_ALWAYS},
    {"phy_joint_anchor_2_x", 2, CONSTANT_ALWAYS},
    {"phy_joint_anchor_2_y", 3, CONSTANT_ALWAYS},
    {"phy_joint_reaction_force_x", 4, CONSTANT_ALWAYS},
    {"phy_joint_reaction_force_y", 5, CONSTANT_ALWAYS},
    {"phy_joint_reaction_torque", 6, CONSTANT_ALWAYS},
    {"phy_joint_angle", 8, CONSTANT_ALWAYS},
    {"phy_joint_motor_speed", 7, CONSTANT_ALWAYS},
    {"phy_joint_motor_torque", 9, CONSTANT_ALWAYS},
    {"phy_joint_max_motor_torque", 10, CONSTANT_ALWAYS},
    {"phy_joint_translation", 11, CONSTANT_ALWAYS},
    {"phy_joint_speed", 12, CONSTANT_ALWAYS},
    {"phy_joint_motor_force", 13, CONSTANT_ALWAYS},
    {"phy_joint_max_motor_force", 14, CONSTANT_ALWAYS},
    {"phy_joint_length_1", 15, CONSTANT_ALWAYS},
    {"phy_joint_length_2", 16, CONSTANT_ALWAYS},
    {"phy_joint_damping_ratio", 17, CONSTANT_ALWAYS},
    {"phy_joint_frequency", 18, CONSTANT_ALWAYS},
    {"phy_debug_render_shapes", 1, CONSTANT_ALWAYS},
    {"phy_debug_render_joints", 2, CONSTANT_ALWAYS},
    {"phy_debug_render_coms", 4, CONSTANT_ALWAYS},
    {"phy_debug_render_aabb", 8, CONSTANT_ALWAYS},
    {"phy_debug_render_obb", 16, CONSTANT_ALWAYS},
    {"phy_debug_render_core_shapes", 32, CONSTANT_ALWAYS},
    {"phy_debug_render_collision_pairs", 64, CONSTANT_ALWAYS},
    {"audio_falloff_none", 0, CONSTANT_ALWAYS},
    {"audio_falloff_inverse_distance", 1, CONSTANT_ALWAYS},
    {"audio_falloff_inverse_distance_clamped", 2, CONSTANT_ALWAYS},
    {"audio_falloff_linear_distance", 3, CONSTANT_ALWAYS},
    {"audio_falloff_linear_distance_clamped", 4, CONSTANT_ALWAYS},
    {"audio_falloff_exponent_distance", 5, CONSTANT_ALWAYS},
    {"audio_falloff_exponent_distance_clamped", 6, CONSTANT_ALWAYS},
    {"audio_old_system", 0, CONSTANT_ALWAYS},
    {"audio_new_system", 1, CONSTANT_ALWAYS},
    {"audio_mono", 0, CONSTANT_ALWAYS},
    {"audio_stereo", 1, CONSTANT_ALWAYS},
    {"audio_3d", 2, CONSTANT_ALWAYS},
    {"matrix_view", 0, CONSTANT_ALWAYS},
    {"matrix_projection", 1, CONSTANT_ALWAYS},
    {"matrix_world", 2, CONSTANT_ALWAYS},
    {"ov_friends", 0, CONSTANT_ALWAYS},
    {"ov_community", 1, CONSTANT_ALWAYS},
    {"ov_players", 2, CONSTANT_ALWAYS},
    {"ov_settings", 3, CONSTANT_ALWAYS},
    {"ov_gamegroup", 4, CONSTANT_ALWAYS},
    {"ov_achievements", 5, CONSTANT_ALWAYS},
    {"lb_sort_none", 0, CONSTANT_ALWAYS},
    {"lb_sort_ascending", 1, CONSTANT_ALWAYS},
    {"lb_sort_descending", 2, CONSTANT_ALWAYS},
    {"lb_disp_none", 0, CONSTANT_ALWAYS},
    {"lb_disp_numeric", 1, CONSTANT_ALWAYS},
    {"lb_disp_time_sec", 2, CONSTANT_ALWAYS},
    {"lb_disp_time_ms", 3, CONSTANT_ALWAYS},
    {"ugc_result_success", 1, CONSTANT_ALWAYS},
    {"ugc_filetype_community", 0, CONSTANT_ALWAYS},
    {"ugc_filetype_microtrans", 1, CONSTANT_ALWAYS},
    {"ugc_visibility_public", 0, CONSTANT_ALWAYS},
    {"ugc_visibility_friends_only", 1, CONSTANT_ALWAYS},
    {"ugc_visibility_private", 2, CONSTANT_ALWAYS},
    {"ugc_query_RankedByVote", 0, CONSTANT_ALWAYS},
    {"ugc_query_RankedByPublicationDate", 1, CONSTANT_ALWAYS},
    {"ugc_query_AcceptedForGameRankedByAcceptanceDate", 2, CONSTANT_ALWAYS},
    {"ugc_query_RankedByTrend", 3, CONSTANT_ALWAYS},
    {"ugc_query_FavoritedByFriendsRankedByPublicationDate", 4, CONSTANT_ALWAYS},
    {"ugc_query_CreatedByFriendsRankedByPublicationDate", 5, CONSTANT_ALWAYS},
    {"ugc_query_RankedByNumTimesReported", 6, CONSTANT_ALWAYS},
    {"ugc_query_CreatedByFollowedUsersRankedByPublicationDate", 7, CONSTANT_ALWAYS},
    {"ugc_query_NotYetRated", 8, CONSTANT_ALWAYS},
    {"ugc_query_RankedByTotalVotesAsc", 9, CONSTANT_ALWAYS},
    {"ugc_query_RankedByVotesUp", 10, CONSTANT_ALWAYS},
    {"ugc_query_RankedByTextSearch", 11, CONSTANT_ALWAYS},
    {"ugc_sortorder_CreationOrderDesc", 0, CONSTANT_ALWAYS},
    {"ugc_sortorder_CreationOrderAsc", 1, CONSTANT_ALWAYS},
    {"ugc_sortorder_TitleAsc", 2, CONSTANT_ALWAYS},
    {"ugc_sortorder_LastUpdatedDesc", 3, CONSTANT_ALWAYS},
    {"ugc_sortorder_SubscriptionDateDesc", 4, CONSTANT_ALWAYS},
    {"ugc_sortorder_VoteScoreDesc", 5, CONSTANT_ALWAYS},
    {"ugc_sortorder_ForModeration", 6, CONSTANT_ALWAYS},
    {"ugc_list_Published", 0, CONSTANT_ALWAYS},
    {"ugc_list_VotedOn", 1, CONSTANT_ALWAYS},
    {"ugc_list_VotedUp", 2, CONSTANT_ALWAYS},
    {"ugc_list_VotedDown", 3, CONSTANT_ALWAYS},
    {"ugc_list_WillVoteLater", 4, CONSTANT_ALWAYS},
    {"ugc_list_Favorited", 5, CONSTANT_ALWAYS},
    {"ugc_list_Subscribed", 6, CONSTANT_ALWAYS},
    {"ugc_list_UsedOrPlayed", 7, CONSTANT_ALWAYS},
    {"ugc_list_Followed", 8, CONSTANT_ALWAYS},
    {"ugc_match_Items", 0, CONSTANT_ALWAYS},
    {"ugc_match_Items_Mtx", 1, CONSTANT_ALWAYS},
    {"ugc_match_Items_ReadyToUse", 2, CONSTANT_ALWAYS},
    {"ugc_match_Collections", 3, CONSTANT_ALWAYS},
    {"ugc_match_Artwork", 4, CONSTANT_ALWAYS},
    {"ugc_match_Videos", 5, CONSTANT_ALWAYS},
    {"ugc_match_Screenshots", 6, CONSTANT_ALWAYS},
    {"ugc_match_AllGuides", 7, CONSTANT_ALWAYS},
    {"ugc_match_WebGuides", 8, CONSTANT_ALWAYS},
    {"ugc_match_IntegratedGuides", 9, CONSTANT_ALWAYS},
    {"ugc_match_UsableInGame", 10, CONSTANT_ALWAYS},
    {"ugc_match_ControllerBindings", 11, CONSTANT_ALWAYS},
    {"timezone_local", 0, CONSTANT_ALWAYS},
    {"timezone_utc", 1, CONSTANT_ALWAYS},
    {"buffer_fixed", 0, CONSTANT_ALWAYS},
    {"buffer_grow", 1, CONSTANT_ALWAYS},
    {"buffer_wrap", 2, CONSTANT_ALWAYS},
    {"buffer_fast", 3, CONSTANT_ALWAYS},
    {"buffer_vbuffer", 4, CONSTANT_ALWAYS},
    {"buffer_u8", 1, CONSTANT_ALWAYS},
    {"buffer_s8", 2, CONSTANT_ALWAYS},
    {"buffer_u16", 3, CONSTANT_ALWAYS},
    {"buffer_s16", 4, CONSTANT_ALWAYS},
    {"buffer_u32", 5, CONSTANT_ALWAYS},
    {"buffer_s32", 6, CONSTANT_ALWAYS},
    {"buffer_f16", 7, CONSTANT_ALWAYS},
    {"buffer_f32", 8, CONSTANT_ALWAYS},
    {"buffer_f64", 9, CONSTANT_ALWAYS},
    {"buffer_bool", 10, CONSTANT_ALWAYS},
    {"buffer_string", 11, CONSTANT_ALWAYS},
    {"buffer_u64", 12, CONSTANT_ALWAYS},
    {"buffer_text", 13, CONSTANT_ALWAYS},
    {"buffer_seek_start", 0, CONSTANT_ALWAYS},
    {"buffer_seek_relative", 1, CONSTANT_ALWAYS},
    {"buffer_seek_end", 2, CONSTANT_ALWAYS},
    {"buffer_surface_copy", 0, CONSTANT_ALWAYS},
};

// Walks the whole of kBuiltins and appends the rows of one group in table order. It does not look
// for rows that are already there, so a second call for the same group appends them again; the
// flags in Constants_RegisterRuntimeGroup prevent that for the game-dependent groups.
void RegisterGroup(ConstantGroup group)
{
    for (const BuiltinConstant& constant : kBuiltins) {
        if (constant.group == group)
            Constant_AddReal(constant.name, constant.value);
    }
}

// Accepts a letter or underscore followed by letters, digits and underscores, so "_x1" passes
// while "1x", "a-b" and the empty name fail. The caller trims blanks first, since a blank anywhere
// in the name is refused here.
bool IsValidName(const char* name, size_t length)
{
    // The length test comes first, so an empty name is refused before its first character is
    // looked at. The cast to unsigned char is needed because isalpha is undefined for negative
    // values, which a plain char above 127 can become.
    if (length == 0 || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    // Starts at 1 because the first character has a stricter rule, which was checked above: a
    // digit is allowed from here on but not in front.
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!(isalnum(c) || c == '_'))
            return false;
    }
    return true;
}

// The newest constant of exactly that name, or -1.
int32_t FindExact(const char* name)
{
    // Runs from the newest row down so that a redefinition wins. If "speed" was added at row 5 and
    // again at row 2100, the answer is 2100. The cost is a linear scan with a strcmp for each row.
    for (int32_t i = s_count - 1; i >= 0; --i) {
        if (strcmp(s_names[i], name) == 0)
            return i;
    }
    // Row 0 is a valid answer, so callers have to test for a negative result and not for zero.
    return -1;
}

// A whole text read as a number: decimal (strtod in the C locale the program
// keeps), or hexadecimal after "0x" or "$".
bool ReadNumber(const char* text, double* out)
{
    // The sign is stepped over on this second pointer only. The hexadecimal branch applies the
    // sign itself, while the decimal branch goes back to text and lets strtod read it.
    const char* start = text;
    bool negative = false;
    if (*start == '-' || *start == '+') {
        negative = *start == '-';
        ++start;
    }
    // Stays null for decimal text; otherwise it points at the first digit after the prefix. With
    // "-0x10" start skips the minus, hex points at "10", and the result is -16.
    const char* hex = nullptr;
    // Each comparison guards the next one: start[1] is read only when start[0] is '0', so the read
    // never goes past the terminator of a short text.
    if (start[0] == '$')
        hex = start + 1;
    else if (start[0] == '0' && (start[1] == 'x' || start[1] == 'X'))
        hex = start + 2;
    char* end = nullptr;
    if (hex != nullptr) {
        // strtoull would itself skip blanks and accept a sign, so the first character is checked
        // here. That refuses "$", "0x" and "$-5", which have no digit directly after the prefix.
        if (!isxdigit(static_cast<unsigned char>(*hex)))
            return false;
        // The digits are read as an unsigned 64-bit number, and strtoull gives its largest value
        // when they overflow. The result is then widened to double, so values above 2^53 may be
        // rounded.
        const unsigned long long bits = strtoull(hex, &end, 16);
        // The digits must reach the end of the text. "$FF" gives 255, but "$FFz" stops at the z
        // and is not a number. On each failing path *out is left untouched.
        if (*end != '\0')
            return false;
        *out = negative ? -static_cast<double>(bits) : static_cast<double>(bits);
        return true;
    }
    if (*text == '\0')
        return false;
    // strtod sets end to the first character it did not use, which the test below needs to tell a
    // whole number from a text that merely begins with one.
    const double value = strtod(text, &end);
    // "1e3" is used up completely and gives 1000. "12abc" stops at the a and is refused, so
    // ValueFromText goes on to treat it as a name or a string.
    if (end == text || *end != '\0')
        return false;
    *out = value;
    return true;
}

// The value of a constant's value text (see Constant_AddFromText).
void ValueFromText(const char* text, ScriptValue* out)
{
    // Gives out a defined state before any branch fills it in, since the number branches write
    // only kind and real. The caller passes a freshly constructed value that holds nothing to
    // release.
    SetValueUndefined(out);
    // A missing text means the number 0. An empty or all-blank text is different: it passes
    // through the whole chain below, is not a number, and ends as a string.
    if (text == nullptr) {
        out->kind = KIND_NUMBER;
        out->real = 0.0;
        return;
    }
    // The text without the blanks around it.
    while (*text != '\0' && static_cast<unsigned char>(*text) <= 32)
        ++text;
    // Measured after the leading blanks were skipped, so length belongs to the moved pointer. For
    // " 12 \n" text now points at the 1 and length is 4; the loop below takes it down to 2.
    size_t length = strlen(text);
    // Everything up to code 32 counts as blank, control characters included. The cast keeps bytes
    // above 127, as in UTF-8 text, from turning negative and being cut off as blanks.
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32)
        --length;
    // A private copy is needed because text is const and may have blanks behind it, while
    // ReadNumber wants the terminator right after the last character and the quoted case writes
    // into the buffer. The extra byte is for that terminator.
    char* trimmed = static_cast<char*>(MEM_ALLOC(length + 1));
    if (trimmed == nullptr)
        FatalOutOfMemory(length + 1);
    memcpy(trimmed, text, length);
    trimmed[length] = '\0';

    double number = 0.0;
    // The order of these tests sets the meaning of the text: number, true or false, quoted string,
    // known constant, plain string. So 10 without quotes is a number, while "10" in quotes is a
    // string of two characters.
    if (ReadNumber(trimmed, &number)) {
        out->kind = KIND_NUMBER;
        out->real = number;
    } else if (strcasecmp(trimmed, "true") == 0 || strcasecmp(trimmed, "false") == 0) {
        // The two words are matched without regard to case, so TRUE gives 1.0 here even though the
        // lookup of the built-in constant "true" further down is case-sensitive.
        out->kind = KIND_NUMBER;
        out->real = strcasecmp(trimmed, "true") == 0 ? 1.0 : 0.0;
    } else if (length >= 2 && trimmed[0] == '"' && trimmed[length - 1] == '"') {
        // The closing quote becomes the terminator and the opening one is skipped by the + 1
        // below. The length test above is what keeps a single quote character from serving as both
        // ends. Nothing inside is unescaped, so a quote in the middle stays part of the string.
        trimmed[length - 1] = '\0';
        // trimmed is freed at the end of this function, so out must not go on pointing into it.
        MakeStringValue(out, trimmed + 1);
    } else if (int32_t known = FindExact(trimmed); known >= 0) {
        *out = s_values[known];
    } else {
        // Text that matches nothing becomes a string of its own characters. This also catches a
        // constant that is only added later and one spelled in another case: C_RED gives the
        // string "C_RED", while c_red gives the number 255.
        MakeStringValue(out, trimmed);
    }
    // No branch returns after the allocation, so this one call frees the copy in every case.
    MemFree(trimmed);
}

}  // namespace

// Appends one row holding its own copies of name and value; the other adding functions here end up
// in it. An existing name is not replaced, only hidden by the newer row. value must not be null
// and must not point into s_values, because growing may move that array before the value is read.
// For the same reason, pointers handed out by Constant_Find do not outlive the next add.
void Constant_Add(const char* name, const ScriptValue* value)
{
    if (s_count == s_capacity) {
        // The capacity runs 0, 64, 96, 144, 216 and so on. Two thousand constants are reached at
        // 2458 rows after ten growth steps. The floor of 64 is also what gets the table started,
        // as half again of zero would stay zero.
        const int32_t grown = s_capacity < 64 ? 64 : s_capacity + s_capacity / 2;
        const size_t count = static_cast<size_t>(grown);
        // One capacity speaks for both arrays, so both have to be enlarged to the same number of
        // rows before s_capacity is raised.
        if (MEM_REALLOC_PTR(s_names, sizeof(char*) * count) == nullptr)
            FatalOutOfMemory(sizeof(char*) * count);
        // The array is resized by its size in bytes and no ScriptValue is constructed or copied
        // here, so the type has to tolerate being moved as plain memory.
        if (MEM_REALLOC_PTR(s_values, sizeof(ScriptValue) * count) == nullptr)
            FatalOutOfMemory(sizeof(ScriptValue) * count);
        s_capacity = grown;
    }
    // A null name is stored as an empty one, because the searches hand each stored name to strcmp
    // or strcasecmp, which need a real string. The duplicate belongs to the table and is freed in
    // Constants_FreeAll.
    s_names[s_count] = VM_StrDup(name != nullptr ? name : "");
    // The row is raw memory, so the copy is constructed in place. A plain assignment would treat
    // the leftover bytes as an existing value. The caller still owns the value it passed in and
    // remains responsible for releasing it.
    new (&s_values[s_count]) ScriptValue(*value);
    // Raised last, so a row becomes visible to the searches only once both its name and its value
    // are in place.
    ++s_count;
}

// Wraps the number in a temporary ScriptValue for Constant_Add, which copies it, so the temporary
// need not outlive the call.
void Constant_AddReal(const char* name, double value)
{
    ScriptValue number;
    number.kind = KIND_NUMBER;
    number.real = value;
    Constant_Add(name, &number);
}

// Trims and checks the name, works out the value from its text, and appends the pair. False means
// the name was refused: a message has been shown and the table is unchanged. A value text is never
// refused, because ValueFromText falls back to a string.
bool Constant_AddFromText(const char* nameText, const char* valueText)
{
    // A null name is handled as an empty one, which IsValidName refuses, so it ends in the same
    // message as any other bad name.
    if (nameText == nullptr)
        nameText = "";
    while (*nameText != '\0' && static_cast<unsigned char>(*nameText) <= 32)
        ++nameText;
    size_t length = strlen(nameText);
    // Trims by the same rule as ValueFromText: " speed " becomes "speed" and passes the check,
    // while "my speed" keeps its inner blank and fails.
    while (length > 0 && static_cast<unsigned char>(nameText[length - 1]) <= 32)
        --length;
    // Copied because nameText is const and cannot be terminated after its last non-blank
    // character. Both ways out of this function below have to free the copy.
    char* name = static_cast<char*>(MEM_ALLOC(length + 1));
    if (name == nullptr)
        FatalOutOfMemory(length + 1);
    memcpy(name, nameText, length);
    name[length] = '\0';
    if (!IsValidName(name, length)) {
        // snprintf cuts the message to fit, so a very long name is shown shortened and does not
        // overrun the buffer.
        char message[1024];
        snprintf(message, sizeof message, "Constant name %s  is not valid.", name);
        GameData_ShowMessage(message);
        MemFree(name);
        return false;
    }
    // The value is worked out before the new row exists. A text that mentions the constant's own
    // name therefore finds an older constant of that name, or becomes a string if there is none.
    ScriptValue value;
    ValueFromText(valueText, &value);
    Constant_Add(name, &value);
    // Constant_Add has made the table's own copy by now, so what the local value holds is given up
    // here. This has to stay after the add, which reads from it.
    ReleaseValue(&value);
    MemFree(name);
    return true;
}

// Looks up constants only, not assets, and ignores case, unlike FindExact and Constant_Resolve.
// The result points into the table itself: it is not the caller's to release, and it is valid only
// until the next add or Constants_FreeAll.
const ScriptValue* Constant_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = s_count - 1; i >= 0; --i) {
        // Names that differ only in case count as the same here. With "Speed" added first and
        // "speed" later, any spelling returns the later row.
        if (strcasecmp(s_names[i], name) == 0)
            return &s_values[i];
    }
    return nullptr;
}

// Turns a name into a value, trying assets before constants, so an asset hides a constant of the
// same name. The constant part is case-sensitive and returns the newest match. When nothing
// matches, the result is false and out holds the number -1.
bool Constant_Resolve(const char* name, ScriptValue* out)
{
    // out is released before it is overwritten, so it must already be a constructed value;
    // uninitialised memory must not be passed in.
    ReleaseValue(out);
    out->kind = KIND_NUMBER;
    out->flags = 0;
    // Set before the null check and the searches, so each failing path leaves a usable number
    // behind. The asset path then only has to replace real.
    out->real = -1.0;
    if (name == nullptr)
        return false;
    // All eleven lookups run before the first result is examined. Their order here is the
    // precedence: a name that is both sprite 4 and room 2 resolves to 4.
    const int32_t assets[] = {
        Sprite_FindByName(name),     Sound_Find(name),      Object_FindByName(name), Audio_FindSound(name),
        Background_FindByName(name), Path_FindByName(name), Font_FindByName(name),   TimeLine_FindByName(name),
        Script_FindByName(name),     Room_FindByName(name), Shader_Find(name)};
    for (int32_t index : assets) {
        // Zero is a valid asset index, so only negative results count as not found.
        if (index >= 0) {
            out->real = index;
            return true;
        }
    }
    // Reached only when no asset has the name. A match replaces the whole of out, including its
    // kind, so the result can be a string as well as a number.
    const int32_t found = FindExact(name);
    if (found < 0)
        return false;
    *out = s_values[found];
    return true;
}

// Counts rows, not distinct names: a constant that was added twice counts as two.
int32_t Constant_Count()
{
    return s_count;
}

// Keeps no flag of its own, so every call appends the rows again. It should run before
// Code_Constant_Prepare, because the value texts there can name a built-in such as c_red only if
// it is already in the table.
void Constants_RegisterBuiltins()
{
    RegisterGroup(CONSTANT_ALWAYS);
    OS_RegisterConstants();
}

// Adds the groups that depend on the kind of game, each at most once until Constants_FreeAll. It
// only ever adds: after a call for an older game and then one for version 2, os_psp remains next
// to the tf_ and mip_ constants.
void Constants_RegisterRuntimeGroup(bool version2, bool steam)
{
    if (version2 && !s_version2GroupAdded) {
        RegisterGroup(CONSTANT_VERSION2);
        OS_RegisterVersion2Constants();
        // Set after both registrations, since the built-in rows and the OS constants of version 2
        // count as one group under this flag.
        s_version2GroupAdded = true;
    } else if (!version2 && !s_legacyGroupAdded) {
        RegisterGroup(CONSTANT_NOT_VERSION2);
        s_legacyGroupAdded = true;
    }
    // Independent of the version test above, so a single call can add a version group and the
    // calling conventions together.
    if (!steam && !s_callingConventionsAdded) {
        RegisterGroup(CONSTANT_NOT_STEAM);
        s_callingConventionsAdded = true;
    }
}

// Adds the constants from the options in their stored order, which matters: a later value text can
// name an earlier constant. With a as 10 and b as a, b becomes the number 10; in reverse order b
// would be the string "a".
bool Code_Constant_Prepare()
{
    for (int32_t i = 0; i < OptionConstants.count; ++i) {
        // Stops at the first refused name. The constants added before it stay in the table, and
        // those after it are not tried.
        if (!Constant_AddFromText(OptionConstants.names[i], OptionConstants.values[i]))
            return false;
    }
    return true;
}

// Empties the table and returns the state to that of program start, so the registration functions
// can be run again. Pointers obtained from Constant_Find are invalid afterwards.
void Constants_FreeAll()
{
    // Goes up to s_count and not s_capacity, because the rows beyond were never constructed. What
    // each row holds has to go before the two arrays themselves.
    for (int32_t i = 0; i < s_count; ++i) {
        MemFree(s_names[i]);
        ReleaseValue(&s_values[i]);
    }
    MemFree(s_names);
    MemFree(s_values);
    s_names = nullptr;
    s_values = nullptr;
    s_count = 0;
    // Must return to zero together with the pointers. With the old capacity kept, the next
    // Constant_Add would skip the growth step and write through a null pointer.
    s_capacity = 0;
    // Without clearing these flags, the next Constants_RegisterRuntimeGroup would take the groups
    // as present and leave them out of the emptied table.
    s_version2GroupAdded = false;
    s_legacyGroupAdded = false;
    s_callingConventionsAdded = false;
}
