// The platform, device, browser and service constants (see OSConstants.h).
#include "data/OSConstants.h"

#include "data/Constants.h"

namespace {

// Adds a fixed table of named numbers to the built-in constants, in two groups. The group on each
// row decides which registration call adds it: one call adds the rows every game gets, the other
// adds the keyboard rows for version-2 games. Both go through the same walk over the table, so the
// two calls are independent and neither adds the other's rows. Nothing is stored here between
// calls; the registered constants are held by the constants module.
enum OSConstantGroup { OS_ALWAYS, OS_VERSION2 };

// One row of the table. A row is registered only when the group asked for equals its own, so a new
// group value also needs a call that registers it.
struct OSConstant {
    const char* name;
    // Held as a double because Constant_AddReal registers real numbers; the whole numbers in this
    // table are all represented exactly.
    double value;
    OSConstantGroup group;
};

// The names are unique but the values are not: os_win32 and os_windows are both 0, and
// device_ios_ipad and device_tablet are both 2. A number therefore has a meaning only together
// with its prefix, and a name cannot be found from a value alone. Rows are registered from top to
// bottom, so moving a row changes the order in which its constant is added.
const OSConstant kConstants[] = {
    {"os_unknown", -1, OS_ALWAYS},
    {"os_win32", 0, OS_ALWAYS},
    {"os_windows", 0, OS_ALWAYS},
    {"os_macosx", 1, OS_ALWAYS},
    {"os_ios", 3, OS_ALWAYS},
    {"os_android", 4, OS_ALWAYS},
    {"os_symbian", 5, OS_ALWAYS},
    {"os_linux", 6, OS_ALWAYS},
    {"os_winphone", 7, OS_ALWAYS},
    {"os_tizen", 8, OS_ALWAYS},
    {"os_win8native", 9, OS_ALWAYS},
    {"os_wiiu", 10, OS_ALWAYS},
    {"os_3ds", 11, OS_ALWAYS},
    {"os_psvita", 12, OS_ALWAYS},
    {"os_bb10", 13, OS_ALWAYS},
    {"os_ps4", 14, OS_ALWAYS},
    {"os_xboxone", 15, OS_ALWAYS},
    {"os_ps3", 16, OS_ALWAYS},
    {"os_xbox360", 17, OS_ALWAYS},
    {"os_uwp", 18, OS_ALWAYS},
    {"os_amazon", 19, OS_ALWAYS},
    {"os_llvm_win32", 65536, OS_ALWAYS},
    {"os_llvm_macosx", 65537, OS_ALWAYS},
    {"os_llvm_psp", 65538, OS_ALWAYS},
    {"os_llvm_ios", 65539, OS_ALWAYS},
    {"os_llvm_android", 65540, OS_ALWAYS},
    {"os_llvm_symbian", 65541, OS_ALWAYS},
    {"os_llvm_linux", 65542, OS_ALWAYS},
    {"os_llvm_winphone", 65543, OS_ALWAYS},
    {"device_ios_unknown", -1, OS_ALWAYS},
    {"device_ios_iphone", 0, OS_ALWAYS},
    {"device_ios_iphone_retina", 1, OS_ALWAYS},
    {"device_ios_ipad", 2, OS_ALWAYS},
    {"device_ios_ipad_retina", 3, OS_ALWAYS},
    {"device_ios_iphone5", 4, OS_ALWAYS},
    {"device_emulator", 256, OS_ALWAYS},
    {"device_tablet", 2, OS_ALWAYS},
    {"browser_not_a_browser", -1, OS_ALWAYS},
    {"browser_unknown", 0, OS_ALWAYS},
    {"browser_ie", 1, OS_ALWAYS},
    {"browser_firefox", 2, OS_ALWAYS},
    {"browser_chrome", 3, OS_ALWAYS},
    {"browser_safari", 4, OS_ALWAYS},
    {"browser_safari_mobile", 5, OS_ALWAYS},
    {"browser_opera", 6, OS_ALWAYS},
    {"browser_android_default", 7, OS_ALWAYS},
    {"browser_windows_store", 8, OS_ALWAYS},
    {"browser_tizen", 9, OS_ALWAYS},
    {"browser_ie_mobile", 10, OS_ALWAYS},
    {"of_challenge_win", 0, OS_ALWAYS},
    {"of_challenge_lose", 1, OS_ALWAYS},
    {"of_challenge_tie", 2, OS_ALWAYS},
    {"leaderboard_type_number", 0, OS_ALWAYS},
    {"leaderboard_type_time_mins_secs", 1, OS_ALWAYS},
    {"achievement_our_info", 1002, OS_ALWAYS},
    {"achievement_friends_info", 1003, OS_ALWAYS},
    {"achievement_leaderboard_info", 1004, OS_ALWAYS},
    {"achievement_achievement_info", 1005, OS_ALWAYS},
    {"achievement_pic_loaded", 1006, OS_ALWAYS},
    {"achievement_challenge_completed", 1007, OS_ALWAYS},
    {"achievement_challenge_completed_by_remote", 1008, OS_ALWAYS},
    {"achievement_challenge_received", 1009, OS_ALWAYS},
    {"achievement_challenge_list_received", 1010, OS_ALWAYS},
    {"achievement_challenge_launched", 1011, OS_ALWAYS},
    {"achievement_stat_event", 1015, OS_ALWAYS},
    {"achievement_filter_all_players", 0, OS_ALWAYS},
    {"achievement_filter_friends_only", 1, OS_ALWAYS},
    {"achievement_filter_favorites_only", 2, OS_ALWAYS},
    {"achievement_filter_friends_alt", 3, OS_ALWAYS},
    {"achievement_type_achievement_challenge", 0, OS_ALWAYS},
    {"achievement_type_achievement_score", 1, OS_ALWAYS},
    {"asset_unknown", -1, OS_ALWAYS},
    {"asset_object", 0, OS_ALWAYS},
    {"asset_sprite", 1, OS_ALWAYS},
    {"asset_sound", 2, OS_ALWAYS},
    {"asset_room", 3, OS_ALWAYS},
    {"asset_background", 4, OS_ALWAYS},
    {"asset_path", 5, OS_ALWAYS},
    {"asset_script", 6, OS_ALWAYS},
    {"asset_font", 7, OS_ALWAYS},
    {"asset_timeline", 8, OS_ALWAYS},
    {"ds_type_map", 1, OS_ALWAYS},
    {"ds_type_list", 2, OS_ALWAYS},
    {"ds_type_stack", 3, OS_ALWAYS},
    {"ds_type_queue", 4, OS_ALWAYS},
    {"ds_type_grid", 5, OS_ALWAYS},
    {"ds_type_priority", 6, OS_ALWAYS},
    {"kbv_type_default", 0, OS_VERSION2},
    {"kbv_type_ascii", 1, OS_VERSION2},
    {"kbv_type_url", 2, OS_VERSION2},
    {"kbv_type_email", 3, OS_VERSION2},
    {"kbv_type_numbers", 4, OS_VERSION2},
    {"kbv_type_phone", 5, OS_VERSION2},
    {"kbv_type_phone_name", 6, OS_VERSION2},
    {"kbv_returnkey_default", 0, OS_VERSION2},
    {"kbv_returnkey_go", 1, OS_VERSION2},
    {"kbv_returnkey_google", 2, OS_VERSION2},
    {"kbv_returnkey_join", 3, OS_VERSION2},
    {"kbv_returnkey_next", 4, OS_VERSION2},
    {"kbv_returnkey_route", 5, OS_VERSION2},
    {"kbv_returnkey_search", 6, OS_VERSION2},
    {"kbv_returnkey_send", 7, OS_VERSION2},
    {"kbv_returnkey_yahoo", 8, OS_VERSION2},
    {"kbv_returnkey_done", 9, OS_VERSION2},
    {"kbv_returnkey_continue", 10, OS_VERSION2},
    {"kbv_returnkey_emergency", 11, OS_VERSION2},
    {"kbv_autocapitalize_none", 0, OS_VERSION2},
    {"kbv_autocapitalize_words", 1, OS_VERSION2},
    {"kbv_autocapitalize_sentences", 2, OS_VERSION2},
    {"kbv_autocapitalize_characters", 3, OS_VERSION2},
};

// Walks the whole table and passes on the matching rows in table order. The rows of a group need
// not be adjacent. A second call with the same group would add its rows again, as nothing here
// remembers what was registered.
void OSConstantsRegisterGroup(OSConstantGroup group)
{
    for (const OSConstant& constant : kConstants) {
        if (constant.group == group)
            Constant_AddReal(constant.name, constant.value);
    }
}

}  // namespace

void OS_RegisterConstants()
{
    OSConstantsRegisterGroup(OS_ALWAYS);
}

// Kept apart from the common group because the game's version is known only after the header has
// been read, while the common constants do not depend on it.
void OS_RegisterVersion2Constants()
{
    OSConstantsRegisterGroup(OS_VERSION2);
}

// A double like the table's values, so a game can compare it directly with the os_ constants; it
// equals both os_windows and os_win32.
double OS_GetType()
{
    return 0.0;
}
