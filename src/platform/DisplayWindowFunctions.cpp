// The display and window built-ins (see DisplayWindowFunctions.h).
#include "platform/DisplayWindowFunctions.h"

#include "platform/WindowOps.h"
#include "render/Display.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

#define BUILTIN(name) void name(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)

BUILTIN(F_DisplayGetWidth)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Display_GetWidth());
}

BUILTIN(F_DisplayGetHeight)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Display_GetHeight());
}

BUILTIN(F_DisplayGetColourDepth)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Display_GetColourDepth());
}

BUILTIN(F_DisplayGetFrequency)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Display_GetFrequency());
}

BUILTIN(F_WindowGetX)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetX());
}

BUILTIN(F_WindowGetY)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetY());
}

BUILTIN(F_WindowGetWidth)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetClientWidth());
}

BUILTIN(F_WindowGetHeight)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetClientHeight());
}

BUILTIN(F_WindowSetPosition)
{
    (void)result;
    if (argCount >= 2)
        Window_SetPosition(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN(F_WindowSetSize)
{
    (void)result;
    if (argCount >= 2)
        Window_SetSize(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN(F_WindowSetRectangle)
{
    (void)result;
    if (argCount >= 4)
        Window_SetRectangle(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

BUILTIN(F_WindowSetMinWidth)
{
    (void)result;
    if (argCount >= 1)
        Window_SetMinWidth(GetArgInt32(args, 0));
}

BUILTIN(F_WindowSetMaxWidth)
{
    (void)result;
    if (argCount >= 1)
        Window_SetMaxWidth(GetArgInt32(args, 0));
}

BUILTIN(F_WindowSetMinHeight)
{
    (void)result;
    if (argCount >= 1)
        Window_SetMinHeight(GetArgInt32(args, 0));
}

BUILTIN(F_WindowSetMaxHeight)
{
    (void)result;
    if (argCount >= 1)
        Window_SetMaxHeight(GetArgInt32(args, 0));
}

BUILTIN(F_WindowCenter)
{
    (void)result;
    (void)argCount;
    (void)args;
    Window_Center();
}

BUILTIN(F_WindowSetFullscreen)
{
    (void)result;
    if (argCount >= 1)
        Window_SetFullscreen(GetArgBool(args, 0));
}

BUILTIN(F_WindowGetFullscreen)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetFullscreen() ? 1 : 0);
}

BUILTIN(F_WindowSetCaption)
{
    (void)result;
    if (argCount >= 1)
        Window_SetCaption(GetArgString(args, 0), false);
}

BUILTIN(F_WindowGetCaption)
{
    (void)argCount;
    (void)args;
    SetStringValue(result, Window_GetCaption());
}

BUILTIN(F_WindowSetCursor)
{
    (void)result;
    if (argCount >= 1)
        Window_SetCursor(GetArgInt32(args, 0));
}

BUILTIN(F_WindowGetCursor)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetCursor());
}

BUILTIN(F_WindowSetColour)
{
    (void)result;
    if (argCount >= 1)
        Window_SetColour(static_cast<uint32_t>(GetArgInt32(args, 0)));
}

BUILTIN(F_WindowGetColour)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetColour());
}

BUILTIN(F_WindowGetVisible)
{
    (void)argCount;
    (void)args;
    Result_SetReal(result, Window_GetVisible() ? 1 : 0);
}

#undef BUILTIN

}  // namespace

void Function_DisplayWindow_Init()
{
    BuiltinFunction_Register("display_get_width", F_DisplayGetWidth, 0, 0);
    BuiltinFunction_Register("display_get_height", F_DisplayGetHeight, 0, 0);
    BuiltinFunction_Register("display_get_colordepth", F_DisplayGetColourDepth, 0, 0);
    BuiltinFunction_Register("display_get_frequency", F_DisplayGetFrequency, 0, 0);
    BuiltinFunction_Register("window_get_x", F_WindowGetX, 0, 0);
    BuiltinFunction_Register("window_get_y", F_WindowGetY, 0, 0);
    BuiltinFunction_Register("window_get_width", F_WindowGetWidth, 0, 0);
    BuiltinFunction_Register("window_get_height", F_WindowGetHeight, 0, 0);
    BuiltinFunction_Register("window_set_position", F_WindowSetPosition, 2, 0);
    BuiltinFunction_Register("window_set_size", F_WindowSetSize, 2, 0);
    BuiltinFunction_Register("window_set_rectangle", F_WindowSetRectangle, 4, 0);
    BuiltinFunction_Register("window_set_min_width", F_WindowSetMinWidth, 1, 0);
    BuiltinFunction_Register("window_set_max_width", F_WindowSetMaxWidth, 1, 0);
    BuiltinFunction_Register("window_set_min_height", F_WindowSetMinHeight, 1, 0);
    BuiltinFunction_Register("window_set_max_height", F_WindowSetMaxHeight, 1, 0);
    BuiltinFunction_Register("window_center", F_WindowCenter, 0, 0);
    BuiltinFunction_Register("window_set_fullscreen", F_WindowSetFullscreen, 1, 0);
    BuiltinFunction_Register("window_get_fullscreen", F_WindowGetFullscreen, 0, 0);
    BuiltinFunction_Register("window_set_caption", F_WindowSetCaption, 1, 0);
    BuiltinFunction_Register("window_get_caption", F_WindowGetCaption, 0, 0);
    BuiltinFunction_Register("window_set_cursor", F_WindowSetCursor, 1, 0);
    BuiltinFunction_Register("window_get_cursor", F_WindowGetCursor, 0, 0);
    BuiltinFunction_Register("window_set_colour", F_WindowSetColour, 1, 0);
    BuiltinFunction_Register("window_set_color", F_WindowSetColour, 1, 0);
    BuiltinFunction_Register("window_get_colour", F_WindowGetColour, 0, 0);
    BuiltinFunction_Register("window_get_color", F_WindowGetColour, 0, 0);
    BuiltinFunction_Register("window_get_visible", F_WindowGetVisible, 0, 0);
}
