// The program's plain message box (see MessageBox.h).
#include "platform/MessageBox.h"

#include "host/HostMessageBox.h"
#include "platform/WindowOps.h"

bool ShowMessageBox(const char* text)
{
    const HostMessageButton ok = {1, "OK", true, true};
    return HostMessageBox_Show(Window_GetCaption(), text != nullptr ? text : "", &ok, 1, false) != HOST_MESSAGE_NONE;
}
