// The built-in variables that belong to the global object.
#include <cstring>

#include "js/JSObject.h"

namespace {

// Decides by exact text match whether a name is in a fixed table. IsBuiltinGlobalVariableName
// walks kNames from the front and stops at the first match, so a name that is absent costs a
// comparison with each entry. The table is read-only and no other state is kept between calls.
const char* const kNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled", "background_width",
    "background_x", "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
    "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
    "current_month", "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite",
    "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
    "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
    "game_save_id", "vantor_version", "health", "iap_data", "instance_count", "instance_id", "keyboard_key",
    "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton",
    "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null",
    "program_directory", "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent",
    "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score",
    "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
    "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object",
    "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
    "view_xport", "view_xview", "view_yport", "view_yview",
};
// Adjacent string literals join when the comma between them is missing, which would silently lose
// two names; the count catches that. Adding or removing a name means changing 127 too.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 127, "the table holds 127 names");

}  // namespace

// The match is case-sensitive and takes the whole name: "argument15" is found, "argument16" and
// "Score" are not.
bool IsBuiltinGlobalVariableName(const char* name)
{
    // strcmp needs a real text, so null is answered here as not built in.
    if (name == nullptr)
        return false;
    // The table is not fully sorted ("vantor_version" stands before "health"), so a binary search
    // could miss names.
    for (const char* entry : kNames) {
        if (strcmp(entry, name) == 0)
            return true;
    }
    return false;
}
