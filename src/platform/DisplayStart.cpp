// The display started on the main window (see DisplayStart.h).
#include "platform/DisplayStart.h"

#include "overlay/DebugOverlay.h"
#include "platform/DialogText.h"
#include "platform/Window.h"
#include "render/Display.h"

bool DisplayStart_Open()
{
    if (MainWindow.handle == nullptr)
        return false;
    // The window layer's reset countdown is the one the display reads.
    Display_ShareResetCountdown(&DisplayResetCountdown);
    // Every frame is drawn into the screen copy, made at the window's size.
    Display_SetScreenCopySize(MainWindow.clientWidth, MainWindow.clientHeight);
    if (!GR_D3D_Init(MainWindow.handle, MainWindow.clientWidth, MainWindow.clientHeight, MainWindow.settings.infoFlags))
        return false;
    DebugOverlay_Init();
    return true;
}

void DisplayStart_Close()
{
    DialogText_Shutdown();
    DebugOverlay_Shutdown();
    Graphics_Shutdown();
}
