// The clipboard over SDL (see HostClipboard.h).
#include "host/HostClipboard.h"

#include <SDL.h>

#include "host/HostWindow.h"

// Moves text to and from the system clipboard through SDL, touching the clipboard only while
// HostVideo_IsRunning answers true.
bool HostClipboard_HasText()
{
    return HostVideo_IsRunning() && SDL_HasClipboardText() == SDL_TRUE;
}

char* HostClipboard_GetText()
{
    if (!HostVideo_IsRunning() || SDL_HasClipboardText() != SDL_TRUE)
        return nullptr;
    char* text = SDL_GetClipboardText();
    // SDL reports failure as an empty string that must still be freed; callers get null for it, as
    // for no text.
    if (text != nullptr && text[0] == '\0') {
        SDL_free(text);
        return nullptr;
    }
    return text;
}

void HostClipboard_Free(char* text)
{
    SDL_free(text);
}

bool HostClipboard_SetText(const char* text)
{
    if (!HostVideo_IsRunning())
        return false;
    return SDL_SetClipboardText(text != nullptr ? text : "") == 0;
}
