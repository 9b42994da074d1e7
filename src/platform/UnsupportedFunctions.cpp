// Built-ins of other platforms' services (see UnsupportedFunctions.h).
#include "platform/UnsupportedFunctions.h"

#include "console/Console.h"
#include "vm/BuiltinApi.h"

namespace {

// None of these reads its arguments.
void F_Windows8(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // One handler serves the whole win8_ table, so the message cannot say which built-in was
    // called. The call raises no error here; the script gets 0 and goes on.
    DebugConsole->Output("Windows8 functionality not supported\n");
    Result_SetReal(result, 0.0);
}

// Differs from the Windows 8 handler only in its message; the result is 0 as well, so a script
// cannot tell the two families apart by the value.
void F_Uwp(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    DebugConsole->Output("Windows UWP functionality not supported\n");
    Result_SetReal(result, 0.0);
}

void F_PushLocalNotification(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Of the push built-ins, this is the one that prints. Its result is 0, whereas the handler
    // below answers -1.
    DebugConsole->Output("Push notification functionality not supported on this platform\n");
    Result_SetReal(result, 0.0);
}

// Serves the first and next queries, the cancel, and both badge calls. It prints nothing, so a
// script that asks again and again does not fill the console, and -1 is returned even for the
// calls that set or cancel something.
void F_PushQuery(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, -1.0);
}

}  // namespace

void UnsupportedFunctions_RegisterWindows()
{
    // The table is static, so its rows outlive this call whether or not the registry keeps
    // pointers to them. The win8_ and uwp_ lists are not copies of each other:
    // win8_appbar_add_element carries 6 where uwp_appbar_add_element carries 7, the share,
    // settings and search names exist for win8_ alone, and the template_add name for uwp_ alone. A
    // change to one family therefore has to be checked against the other by hand.
    static const BuiltinRow kRows[] = {
        {"win8_livetile_tile_notification", F_Windows8, 4, 0},
        {"win8_livetile_tile_clear", F_Windows8, 0, 0},
        {"win8_livetile_badge_notification", F_Windows8, 1, 0},
        {"win8_livetile_badge_clear", F_Windows8, 0, 0},
        {"win8_livetile_queue_enable", F_Windows8, 1, 0},
        {"win8_appbar_enable", F_Windows8, 1, 0},
        {"win8_appbar_add_element", F_Windows8, 6, 0},
        {"win8_appbar_remove_element", F_Windows8, 1, 0},
        {"win8_share_image", F_Windows8, 3, 0},
        {"win8_share_screenshot", F_Windows8, 2, 0},
        {"win8_share_file", F_Windows8, 3, 0},
        {"win8_share_url", F_Windows8, 3, 0},
        {"win8_share_text", F_Windows8, 3, 0},
        {"win8_settingscharm_add_entry", F_Windows8, 2, 0},
        {"win8_settingscharm_add_html_entry", F_Windows8, 3, 0},
        {"win8_settingscharm_add_xaml_entry", F_Windows8, 4, 0},
        {"win8_settingscharm_set_xaml_property", F_Windows8, 4, 0},
        {"win8_settingscharm_get_xaml_property", F_Windows8, 3, 0},
        {"win8_settingscharm_remove_entry", F_Windows8, 1, 0},
        {"win8_search_enable", F_Windows8, 1, 0},
        {"win8_search_disable", F_Windows8, 0, 0},
        {"win8_search_add_suggestions", F_Windows8, 1, 0},
        {"win8_device_touchscreen_available", F_Windows8, 0, 0},
        {"win8_secondarytile_pin", F_Windows8, 8, 0},
        {"win8_secondarytile_delete", F_Windows8, 1, 0},
        {"win8_secondarytile_badge_notification", F_Windows8, 2, 0},
        {"win8_livetile_notification_begin", F_Windows8, 1, 0},
        {"win8_livetile_notification_secondary_begin", F_Windows8, 2, 0},
        {"win8_livetile_notification_expiry", F_Windows8, 1, 0},
        {"win8_livetile_notification_tag", F_Windows8, 1, 0},
        {"win8_livetile_notification_text_add", F_Windows8, 1, 0},
        {"win8_livetile_notification_image_add", F_Windows8, 1, 0},
        {"win8_livetile_notification_end", F_Windows8, 0, 0},
        {"uwp_livetile_tile_clear", F_Uwp, 0, 0},
        {"uwp_livetile_badge_notification", F_Uwp, 1, 0},
        {"uwp_livetile_badge_clear", F_Uwp, 0, 0},
        {"uwp_livetile_queue_enable", F_Uwp, 1, 0},
        {"uwp_secondarytile_pin", F_Uwp, 8, 0},
        {"uwp_secondarytile_delete", F_Uwp, 1, 0},
        {"uwp_secondarytile_badge_notification", F_Uwp, 2, 0},
        {"uwp_secondarytile_tile_clear", F_Uwp, 1, 0},
        {"uwp_secondarytile_badge_clear", F_Uwp, 1, 0},
        {"uwp_livetile_notification_begin", F_Uwp, 1, 0},
        {"uwp_livetile_notification_secondary_begin", F_Uwp, 2, 0},
        {"uwp_livetile_notification_expiry", F_Uwp, 1, 0},
        {"uwp_livetile_notification_tag", F_Uwp, 1, 0},
        {"uwp_livetile_notification_text_add", F_Uwp, 1, 0},
        {"uwp_livetile_notification_image_add", F_Uwp, 1, 0},
        {"uwp_livetile_notification_end", F_Uwp, 0, 0},
        {"uwp_livetile_notification_template_add", F_Uwp, 1, 0},
        {"uwp_appbar_enable", F_Uwp, 1, 0},
        {"uwp_appbar_add_element", F_Uwp, 7, 0},
        {"uwp_appbar_remove_element", F_Uwp, 1, 0},
        {"uwp_device_touchscreen_available", F_Uwp, 0, 0},
    };
    // Both families go in with one call. The number of rows comes from the array itself, so a new
    // row needs no count changed here.
    BuiltinFunction_RegisterRows(kRows);
}

void UnsupportedFunctions_RegisterPush()
{
    // Printed before the rows are registered, so the line appears on the trace console even if the
    // registration does not finish.
    TraceConsole->Output("InitPushFunctions...");
    static const BuiltinRow kRows[] = {
        {"push_local_notification", F_PushLocalNotification, 4, 0},
        {"push_get_first_local_notification", F_PushQuery, 1, 0},
        {"push_get_next_local_notification", F_PushQuery, 1, 0},
        {"push_cancel_local_notification", F_PushQuery, 1, 0},
        {"push_get_application_badge_number", F_PushQuery, 0, 0},
        {"push_set_application_badge_number", F_PushQuery, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
