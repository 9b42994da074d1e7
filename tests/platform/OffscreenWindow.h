// An off-screen main window for the tests of what the platform's waits pump:
// the process state and the window, and their end (the input layer is the
// caller's: IO_Init before, IO_End after). A quit an earlier window of the
// process left behind is taken by the first pump.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ProcessEntry.h"
#include "platform/Window.h"

inline void OffscreenWindow_Open(const char* caption)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const char* words[] = {"runner"};
    Process_Init(1, words);
    WindowSettings settings;
    settings.caption = caption;
    ASSERT_TRUE(Window_Create(320, 200, settings));
    Window_Pump();
    GameRunning = true;
    QuitReceived = false;
}

inline void OffscreenWindow_Close()
{
    Window_Destroy();
    Window_StopVideo();
    Process_Shutdown();
    SDL_Quit();
}

// A key (an SDL key code and its scan code) pressed in the window, waiting
// in the queue for the next pump.
inline void OffscreenWindow_PushKey(SDL_Keycode key, SDL_Scancode scan)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(MainWindow.handle));
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scan;
    SDL_PushEvent(&event);
}

// Text typed into the window (at most 31 bytes), waiting for the next pump.
inline void OffscreenWindow_PushText(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(MainWindow.handle));
    snprintf(event.text.text, sizeof event.text.text, "%s", text);
    SDL_PushEvent(&event);
}
