// The renderer's message box (see ShowMessageBox.h).
#include "render/ShowMessageBox.h"

#include <cstring>

#include "console/Console.h"
#include "host/HostMessageBox.h"
#include "host/HostWindow.h"
#include "render/Display.h"
#include "vm/RunnerState.h"

// Hands a failure's text to the host's message box, with a null text or missing caption becoming
// an empty string; ShowMessageBox writes its console line before opening the box.
bool ShowMessageBox_Box(const char* text)
{
    if (!HostMessageBox_Available())
        return false;
    HostWindow* window = Display_GetWindow();
    const char* caption = window != nullptr ? HostWindow_GetCaption(window) : nullptr;
    static const HostMessageButton kOk = {1, "OK", true, true};
    return HostMessageBox_Show(caption != nullptr ? caption : "", text != nullptr ? text : "", &kOk, 1, true) !=
           HOST_MESSAGE_NONE;
}

void ShowMessageBox(const char* text)
{
    const char* shown = text != nullptr ? text : "";
    const size_t length = strlen(shown);
    // Adds a newline where the text lacks one; the length test keeps empty text from reading
    // shown[-1].
    DebugConsole->Output(length > 0 && shown[length - 1] == '\n' ? "%s" : "%s\n", shown);
    if (!Headless)
        ShowMessageBox_Box(shown);
}
