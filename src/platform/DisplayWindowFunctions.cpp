// The display and window built-ins (see DisplayWindowFunctions.h).
#include "platform/DisplayWindowFunctions.h"

#include <cstdint>

#include "host/HostInput.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "platform/WindowMapping.h"
#include "platform/WindowOps.h"
#include "render/Display.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"

// Turns the display and window calls a script makes into calls on the window, renderer and host
// input layers, through the table of named rows at the end. Plain queries are wrapped by F_Number,
// while setters check the argument count, unpack the values and forward them. Mode changes go
// through ModeChanged, which resets the device at once; display_reset stores its settings and arms
// DisplayResetCountdown instead. DisplaySleepTiming and SleepMargin are set here, and the queries
// read them back.
bool DisplaySleepTiming = false;

namespace {

// A query of no arguments whose answer is a number.
template <auto Query>
void F_Number(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Query is a compile-time value, so each row gets a function of its own with the built-in
    // signature and no lookup at run time. The cast lets int, unsigned and bool queries share the
    // template: true becomes 1 and false 0.
    Result_SetReal(result, static_cast<double>(Query()));
}

// Built-ins that do nothing here, with and without their preset answer.
void F_Nothing(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}
// Writes a number even though nothing happens, so a script that uses the answer reads 0; F_Nothing
// leaves the result as its caller set it.
void F_NothingZero(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, 0);
}

// A constant in the shape F_Number takes; the host is not asked.
int DisplayOrientation()
{
    return 0;
}
int DisplayMouseX()
{
    // Both start at 0, which is the answer if the host writes no position.
    int x = 0, y = 0;
    HostInput_GetCursorPosition(&x, &y);
    return x;
}
// Asks the host afresh instead of sharing a reading with DisplayMouseX, so the cursor may have
// moved between a script's two calls.
int DisplayMouseY()
{
    int x = 0, y = 0;
    HostInput_GetCursorPosition(&x, &y);
    return y;
}
uint32_t SleepMarginValue()
{
    // Read back unsigned: a margin stored as -1 is reported as 4294967295.
    return static_cast<uint32_t>(SleepMargin);
}
int TimingMethod()
{
    // The inverse of F_DisplaySetTimingMethod's mapping, 0 for sleeping and 1 for not. Change the
    // two together, or a script that saves and restores the method would flip it.
    return DisplaySleepTiming ? 0 : 1;
}
// The bool return reduces the window's answer to true or false, so F_Number reports exactly 1 or
// 0.
bool Fullscreen()
{
    return Window_GetFullscreen();
}
bool Visible()
{
    return Window_GetVisible();
}
// F_Number takes queries without parameters, so this wrapper supplies the fixed 0.
int ViewsMouseX()
{
    return Window_GetMouseRoomX(0);
}
int ViewsMouseY()
{
    return Window_GetMouseRoomY(0);
}

// ---- Display

void F_DisplayMouseSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The script gives a desktop point and the window's position is taken off it: with the window
    // at (100, 50), the point (130, 70) becomes (30, 20). Points left of or above the window come
    // out negative and are passed on like that.
    if (argCount < 2)
        return;
    // The window moves the cursor in client coordinates.
    Window_SetMousePosition(GetArgInt32(args, 0) - Window_GetX(), GetArgInt32(args, 1) - Window_GetY());
}
// The device is reset (and every surface freed) only for a change the
// display accepted.
void ModeChanged(ScriptValue* result, bool accepted)
{
    if (accepted)
        Graphics_ResetDevice();
    // Written after the reset, so by the time a script reads 1 its surfaces are already gone and
    // have to be made again. A refused change gives 0 with everything still in place.
    Result_SetReal(result, accepted ? 1 : 0);
}
void F_DisplaySetSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // The change is tried while ModeChanged's argument is evaluated, so the helper starts with the
    // display's verdict and decides on the reset from that alone. The other mode setters follow
    // the same pattern.
    ModeChanged(result, Display_SetSize(GetArgInt32(args, 0), GetArgInt32(args, 1)));
}
void F_DisplaySetColourDepth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    ModeChanged(result, Display_SetColourDepth(GetArgInt32(args, 0)));
}
void F_DisplaySetFrequency(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    ModeChanged(result, Display_SetFrequency(GetArgInt32(args, 0)));
}
void F_DisplaySetAll(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // Four settings in one request cost at most one device reset, where separate calls would each
    // reset the device when accepted.
    ModeChanged(result,
                Display_SetAll(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3)));
}
void F_DisplayTestAll(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // Asks without changing anything, so it bypasses ModeChanged: a 1 here must not free the
    // surfaces.
    Result_SetReal(
        result, Display_TestAll(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3))
                    ? 1
                    : 0);
}
// The device reset waits for the start of the next frame.
void F_DisplayReset(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // Keeps the low byte of the level: 4 stays 4, 257 becomes 1 and -1 becomes 255.
    Display_SetAALevel(GetArgInt32(args, 0) & 0xFF);
    Display_SetVSync(GetArgBool(args, 1));
    // Armed after both settings are stored, so the reset finds the new ones. It is set to 1 and
    // not added to, so several calls in one frame still lead to a single reset.
    DisplayResetCountdown = 1;
}
void F_DisplaySetSleepMargin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Stored as given, with no range check; the frame pacing has to cope with zero and negative
    // margins.
    SleepMargin = GetArgInt32(args, 0);
}
void F_DisplaySetTimingMethod(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Any value but 0 and 1 leaves the current method alone.
    const int32_t method = GetArgInt32(args, 0);
    if (method == 0)
        DisplaySleepTiming = true;
    else if (method == 1)
        DisplaySleepTiming = false;
}

// ---- Window

void F_WindowSetPosition(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Window_SetPosition(GetArgInt32(args, 0), GetArgInt32(args, 1));
}
void F_WindowSetSize(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Window_SetSize(GetArgInt32(args, 0), GetArgInt32(args, 1));
}
void F_WindowSetRectangle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    Window_SetRectangle(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}
// The setter is a template argument, so the four limit built-ins share this body and differ just
// in the function their row names.
template <void (*Set)(int)>
void F_WindowSetLimit(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Set(GetArgInt32(args, 0));
}
void F_WindowCenter(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    Window_Center();
}
void F_WindowSetFullscreen(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Window_SetFullscreen(GetArgBool(args, 0));
}
void F_WindowSetCaption(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Window_SetCaption(GetArgString(args, 0), false);
}
void F_WindowGetCaption(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    SetStringValue(result, Window_GetCaption());
}
void F_WindowSetCursor(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Window_SetCursor(GetArgInt32(args, 0));
}
void F_WindowSetColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The colour is fetched as a word where the other setters fetch an int32.
    Window_SetColour(GetArgWord(args, 0));
}
void F_WindowMouseSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // Already in client coordinates, so the window's position is not subtracted as it is in
    // F_DisplayMouseSet.
    Window_SetMousePosition(GetArgInt32(args, 0), GetArgInt32(args, 1));
}
void F_WindowViewMouseGetX(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The view number goes through unchecked; Window_GetViewMouseX decides what one out of range
    // gives.
    Result_SetReal(result, Window_GetViewMouseX(GetArgInt32(args, 0)));
}
void F_WindowViewMouseGetY(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Window_GetViewMouseY(GetArgInt32(args, 0)));
}
void F_WindowGetVisibleRects(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // Filled in by the call below with the number of rectangles, not of doubles.
    int count = 0;
    double* rects = Window_GetVisibleRects(GetArgReal(args, 0), GetArgReal(args, 1), GetArgReal(args, 2),
                                           GetArgReal(args, 3), &count);
    // Each rectangle takes 8 numbers, so 3 of them make an array of 24. Without a buffer the
    // length is forced to 0, whatever the count says.
    Result_SetNumberArray(result, rects, rects != nullptr ? count * 8 : 0);
    // The buffer belongs to this function once returned, and it goes after the result is built:
    // Result_SetNumberArray must be finished with it by then.
    MemFree(rects);
}

// One row for each name a script can call. The third column matches the argument count its handler
// checks for, so change both together. Names that do nothing here still need their row, with
// F_NothingZero for the ones that answer a number. The colour and color spellings point at the
// same functions.
const BuiltinRow kEntries[] = {
    {"display_get_width", F_Number<Display_GetWidth>, 0, 0},
    {"display_get_height", F_Number<Display_GetHeight>, 0, 0},
    {"display_get_colordepth", F_Number<Display_GetColourDepth>, 0, 0},
    {"display_get_frequency", F_Number<Display_GetFrequency>, 0, 0},
    {"display_get_orientation", F_Number<DisplayOrientation>, 0, 0},
    {"display_mouse_get_x", F_Number<DisplayMouseX>, 0, 0},
    {"display_mouse_get_y", F_Number<DisplayMouseY>, 0, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2, 0},
    {"display_set_size", F_DisplaySetSize, 2, 0},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1, 0},
    {"display_set_frequency", F_DisplaySetFrequency, 1, 0},
    {"display_set_all", F_DisplaySetAll, 4, 0},
    {"display_test_all", F_DisplayTestAll, 4, 0},
    {"display_reset", F_DisplayReset, 2, 0},
    {"display_get_sleep_margin", F_Number<SleepMarginValue>, 0, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1, 0},
    {"display_get_timing_method", F_Number<TimingMethod>, 0, 0},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1, 0},
    {"display_set_ui_visibility", F_NothingZero, 1, 0},
    {"display_get_windows_vertex_buffer_method", F_NothingZero, 0, 0},
    {"display_set_windows_vertex_buffer_method", F_Nothing, 1, 0},
    {"display_get_windows_alternate_sync", F_NothingZero, 0, 0},
    {"display_set_windows_alternate_sync", F_Nothing, 1, 0},
    {"window_get_x", F_Number<Window_GetX>, 0, 0},
    {"window_get_y", F_Number<Window_GetY>, 0, 0},
    {"window_get_width", F_Number<Window_GetClientWidth>, 0, 0},
    {"window_get_height", F_Number<Window_GetClientHeight>, 0, 0},
    {"window_set_position", F_WindowSetPosition, 2, 0},
    {"window_set_size", F_WindowSetSize, 2, 0},
    {"window_set_rectangle", F_WindowSetRectangle, 4, 0},
    {"window_set_min_width", F_WindowSetLimit<Window_SetMinWidth>, 1, 0},
    {"window_set_max_width", F_WindowSetLimit<Window_SetMaxWidth>, 1, 0},
    {"window_set_min_height", F_WindowSetLimit<Window_SetMinHeight>, 1, 0},
    {"window_set_max_height", F_WindowSetLimit<Window_SetMaxHeight>, 1, 0},
    {"window_center", F_WindowCenter, 0, 0},
    {"window_default", F_Nothing, 0, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1, 0},
    {"window_get_fullscreen", F_Number<Fullscreen>, 0, 0},
    {"window_set_caption", F_WindowSetCaption, 1, 0},
    {"window_get_caption", F_WindowGetCaption, 0, 0},
    {"window_set_cursor", F_WindowSetCursor, 1, 0},
    {"window_get_cursor", F_Number<Window_GetCursor>, 0, 0},
    {"window_set_colour", F_WindowSetColour, 1, 0},
    {"window_set_color", F_WindowSetColour, 1, 0},
    {"window_get_colour", F_Number<Window_GetColour>, 0, 0},
    {"window_get_color", F_Number<Window_GetColour>, 0, 0},
    {"window_get_visible", F_Number<Visible>, 0, 0},
    {"window_set_visible", F_Nothing, 1, 0},
    {"window_set_showborder", F_Nothing, 1, 0},
    {"window_set_showicons", F_Nothing, 1, 0},
    {"window_set_sizeable", F_Nothing, 1, 0},
    {"window_set_stayontop", F_Nothing, 1, 0},
    {"window_get_showborder", F_NothingZero, 0, 0},
    {"window_get_showicons", F_NothingZero, 0, 0},
    {"window_get_sizeable", F_NothingZero, 0, 0},
    {"window_get_stayontop", F_NothingZero, 0, 0},
    {"window_mouse_get_x", F_Number<Window_GetMouseX>, 0, 0},
    {"window_mouse_get_y", F_Number<Window_GetMouseY>, 0, 0},
    {"window_mouse_set", F_WindowMouseSet, 2, 0},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1, 0},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1, 0},
    {"window_view_mouse_set", F_Nothing, 3, 0},
    {"window_views_mouse_get_x", F_Number<ViewsMouseX>, 0, 0},
    {"window_views_mouse_get_y", F_Number<ViewsMouseY>, 0, 0},
    {"window_views_mouse_set", F_Nothing, 2, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4, 0},
};

}  // namespace

void DisplayWindowFunctions_Register()
{
    // The table has static storage, so its names and function pointers stay valid after this
    // returns.
    BuiltinFunction_RegisterRows(kEntries);
}
