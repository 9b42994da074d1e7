// Message boxes over SDL (see HostMessageBox.h).
#include "host/HostMessageBox.h"

#include <SDL.h>

#include "host/HostSignal.h"
#include "host/HostWindow.h"

bool HostMessageBox_Available()
{
    // An off-screen video system would "show" the box where no one can
    // answer it; without any video system SDL may still reach a display,
    // but the program has none then by its own account.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && !HostVideo_IsOffscreen();
}

int HostMessageBox_Show(const char* title, const char* text, const HostMessageButton* buttons, int count, bool error)
{
    if (count <= 0 || count > 8)
        return HOST_MESSAGE_NONE;
    if (!HostMessageBox_Available())
        return HOST_MESSAGE_NONE;
    // Asked to end: nobody waits for an answer any more.
    if (HostSignal_Received() != 0)
        return HOST_MESSAGE_CLOSED;
    SDL_MessageBoxButtonData data[8];
    for (int i = 0; i < count; ++i) {
        Uint32 flags = 0;
        if (buttons[i].isDefault)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].isCancel)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[i] = {flags, buttons[i].id, buttons[i].text};
    }
    SDL_MessageBoxData box = {};
    box.flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    box.title = title;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    int chosen = HOST_MESSAGE_NONE;
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return HOST_MESSAGE_NONE;
    return chosen < 0 ? HOST_MESSAGE_CLOSED : chosen;
}
