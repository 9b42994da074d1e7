// The size of the GUI layer that Draw GUI events draw into: a width and
// height in GUI pixels (-1 follows the application surface), or maximised
// with its own scale and offset. display_set_gui_size sets the size.
// Main thread only.
#pragma once

#include <cstdint>

// The offset value that means "none".
constexpr float GUI_NO_OFFSET = 2147483648.0f;

struct GUISettings {
    int32_t width = -1;
    int32_t height = -1;
    bool maximise = false;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = GUI_NO_OFFSET;
    float offsetY = GUI_NO_OFFSET;
};
extern GUISettings g_GUISettings;

// Registers display_set_gui_size (2 arguments).
void GuiSettings_Register();
