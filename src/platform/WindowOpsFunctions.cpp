// The window handle, priority, title and clipboard built-ins (see
// WindowOpsFunctions.h).
#include "platform/WindowOpsFunctions.h"

#include <cstdint>

#include "host/HostClipboard.h"
#include "host/HostPriority.h"
#include "host/HostWindow.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

// Script built-ins over the main window, the GPU device, the program's priority and the host
// clipboard, each a thin step from script arguments to a host call or from the state found to a
// script result. Those that take an argument return without acting when argCount is 0. The three
// register functions hand separate row tables to the built-in registry, so their callers decide
// where each set falls in the order.
void F_WindowHandle(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetHandle(result, MainWindow.handle != nullptr ? 1 : 0);
}

void F_WindowDevice(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetHandle(result, GR_D3D_Device != nullptr ? 1 : 0);
}

void F_SetProgramPriority(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    HostPriority_Set(GetArgInt32(args, 0));
}

void F_SetApplicationTitle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* title = GetArgString(args, 0);
    // Goes to the window directly, past Window_SetCaption, so a caption kept there is unchanged
    // and is still what Window_GetCaption returns.
    if (MainWindow.handle != nullptr)
        HostWindow_SetCaption(MainWindow.handle, title);
}

void F_ClipboardHasText(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, HostClipboard_HasText() ? 1.0 : 0.0);
}

void F_ClipboardGetText(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    char* text = HostClipboard_GetText();
    // A null text becomes an empty string, and the host's block is released only after the result
    // has been set from it.
    SetStringValue(result, text != nullptr ? text : "");
    HostClipboard_Free(text);
}

void F_ClipboardSetText(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    HostClipboard_SetText(GetArgString(args, 0));
}

}  // namespace

void WindowOpsFunctions_RegisterHandles()
{
    static const BuiltinRow kRows[] = {
        {"window_handle", F_WindowHandle, 0, 0},
        {"window_device", F_WindowDevice, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void WindowOpsFunctions_RegisterTitles()
{
    static const BuiltinRow kRows[] = {
        {"set_program_priority", F_SetProgramPriority, 1, 0},
        {"set_application_title", F_SetApplicationTitle, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void WindowOpsFunctions_RegisterClipboard()
{
    static const BuiltinRow kRows[] = {
        {"clipboard_has_text", F_ClipboardHasText, 0, 0},
        {"clipboard_set_text", F_ClipboardSetText, 1, 0},
        {"clipboard_get_text", F_ClipboardGetText, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
