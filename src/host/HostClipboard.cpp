// The clipboard over SDL (see HostClipboard.h).
#include "host/HostClipboard.h"

#include <SDL.h>

namespace {

bool VideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

bool HostClipboard_HasText()
{
    return VideoRunning() && SDL_HasClipboardText() == SDL_TRUE;
}

char* HostClipboard_GetText()
{
    if (!VideoRunning() || SDL_HasClipboardText() != SDL_TRUE)
        return nullptr;
    char* text = SDL_GetClipboardText();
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
    if (!VideoRunning())
        return false;
    return SDL_SetClipboardText(text != nullptr ? text : "") == 0;
}
