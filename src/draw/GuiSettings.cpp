// The GUI layer's size and display_set_gui_size (see GuiSettings.h).
#include "draw/GuiSettings.h"

#include "draw/RenderFrame.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

GUISettings g_GUISettings;

namespace {

void F_DisplaySetGuiSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    g_GUISettings.width = GetArgInt32(args, 0);
    g_GUISettings.height = GetArgInt32(args, 1);
    g_GUISettings.maximise = false;
    g_GUISettings.offsetX = GUI_NO_OFFSET;
    g_GUISettings.offsetY = GUI_NO_OFFSET;
    g_GUISettings.scaleX = 1.0f;
    g_GUISettings.scaleY = 1.0f;
    // A change in the middle of the GUI events applies to what they draw next.
    if (Render_IsDrawingGUI())
        Render_ApplyGUIView();
    Result_SetReal(result, 0);
}

}  // namespace

void GuiSettings_Register()
{
    static const BuiltinRow kRows[] = {
        {"display_set_gui_size", F_DisplaySetGuiSize, 2, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
