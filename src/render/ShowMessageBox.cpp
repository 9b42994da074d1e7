// The renderer's message box (see ShowMessageBox.h).
#include "render/ShowMessageBox.h"

#include <cstring>

#include "debug/Console.h"
#include "host/HostMessageBox.h"
#include "host/HostWindow.h"
#include "render/Display.h"
#include "vm/RunnerState.h"

void ShowMessageBox(const char* text)
{
    const char* shown = text != nullptr ? text : "";
    const size_t length = strlen(shown);
    DebugConsole->Output(length > 0 && shown[length - 1] == '\n' ? "%s" : "%s\n", shown);
    if (Headless || !HostMessageBox_Available())
        return;
    HostWindow* window = Display_GetWindow();
    const char* caption = window != nullptr ? HostWindow_GetCaption(window) : nullptr;
    static const HostMessageButton kOk = {1, "OK", true, true};
    HostMessageBox_Show(caption != nullptr ? caption : "", shown, &kOk, 1, true);
}
