// Input a player gives the game's window, pushed as the window system's
// events: the game reads them at its next frame's pump.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/Window.h"

inline uint32_t WindowId()
{
    return SDL_GetWindowID(reinterpret_cast<SDL_Window*>(MainWindow.handle));
}

inline void PushKey(SDL_Keycode key, SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void PushText(const char* text)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId();
    snprintf(event.text.text, sizeof event.text.text, "%s", text);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void PushMotion(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId();
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The left button, down or up, at x, y.
inline void PushButton(bool down, int x, int y)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}
