// The window stand-in: the video system, the display's size, one top-level
// window (create, destroy, caption, size, show, raise, focus), the mouse
// cursor and capture, and the system's events translated into window
// messages (WindowMessage.h).
//
// With no display a person can see (no X or Wayland server), the video system
// starts off screen: windows then exist with their sizes and captions but
// are never seen and never receive the keyboard focus. When no video driver
// at all can start, HostVideo_Start says so on the debug console and fails.
//
// Main thread only: the thread that started the video system creates windows
// and reads events.
#pragma once

#include <cstdint>

#include "host/WindowMessage.h"

// Starts the video system (again after HostVideo_Stop); true when it runs.
// The driver named by SDL_VIDEODRIVER is tried first when set, then the
// system's choice, then the off-screen and the dummy drivers. It is meant
// to run for as long as windows may come and go (a process's life): the GL
// library the first GL window loads stays loaded until it stops.
bool HostVideo_Start();
// Stops the video system and unloads its GL library; every window must be
// destroyed first.
void HostVideo_Stop();
// True while the video system runs.
bool HostVideo_IsRunning();
// True while the video system runs without a display a person can see.
bool HostVideo_IsOffscreen();

struct HostDisplayArea {
    int width;
    int height;
    // The part a window may cover: the display less its panels and bars.
    int usableWidth;
    int usableHeight;
};
// The primary display's size; false when the video system is not running.
bool HostDisplay_GetArea(HostDisplayArea* area);
// The primary display's dots per inch; 96 each way when the system does not
// say (no video system, an off-screen one).
void HostDisplay_GetDpi(float* x, float* y);

enum : uint32_t {
    HOST_WINDOW_BORDERLESS = 1,
    HOST_WINDOW_RESIZABLE = 2,
};

// A hidden window with a client area of the given size, centred on the
// primary display, with an empty caption; null on failure (the reason on
// the debug console). The window takes an OpenGL 3.3 core context
// (HostGpuDevice.h) whenever the video driver offers OpenGL.
HostWindow* HostWindow_Create(int clientWidth, int clientHeight, uint32_t style);
// Destroys the window; the system's events still waiting go with it.
void HostWindow_Destroy(HostWindow* window);
// UTF-8 caption; null reads as empty.
void HostWindow_SetCaption(HostWindow* window, const char* caption);
// The caption as UTF-8 (owned by the window).
const char* HostWindow_GetCaption(HostWindow* window);
void HostWindow_GetClientSize(HostWindow* window, int* width, int* height);
// Gives the window that client size, centred on its display when asked.
void HostWindow_SetClientSize(HostWindow* window, int width, int height, bool centre);
void HostWindow_Show(HostWindow* window);
// Shows the window, raises it above the others and asks for the focus.
void HostWindow_Raise(HostWindow* window);
void HostWindow_Restore(HostWindow* window);
void HostWindow_Minimize(HostWindow* window);
// True when the window has the keyboard focus.
bool HostWindow_HasFocus(HostWindow* window);

// Mouse capture: while captured the window keeps the mouse events when the
// pointer leaves it. Without support (off screen) nothing happens.
void HostMouse_SetCapture(bool captured);

// The cursor table: 0 arrow, 1 none, 2 cross, 3 I-beam, 4 size NE-SW, 5 size
// N-S, 6 size NW-SE, 7 size W-E, 8 up arrow, 9 wait, 10 hand, 11 no, 12 busy
// arrow, 13 help, 14 size all. Loaded once per video start (kinds the system
// lacks fall back to the arrow).
enum { HOST_CURSOR_COUNT = 15 };
void HostCursor_LoadTable();
// Shows the cursor of that kind; -1 and 1 hide it. Kinds outside the table
// hide it as well.
void HostCursor_Set(int kind);

// The next window message from the system, false when none is waiting. One
// system event may give several messages (a focus change gives the
// application, activation and focus messages; typed text one character
// message per UTF-16 unit).
bool HostEvents_Next(WindowMessage* message);
