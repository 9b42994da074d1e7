// The main window, its window procedure and the message pump.
//
// Window_Create makes the one top-level window from the data file's window
// size and info flags, fitted to the display. The pump (installed as the
// runtime's ProcessMessages) takes the system's window messages on the main
// thread only and hands each to Window_WndProc, which turns them into the
// pending input (through the handlers the input layer installs), the
// display-reset countdown, the focus state and the full-screen switch. A
// quit message clears the game's running flag.
//
// Size messages: the system gives no start and end of a drag, so every size
// message of a drag re-arms the display-reset countdown and the reset comes
// ten frames after the last one. The first size message after creation is
// skipped when it only reports the size the window was created with.
//
// Focus: a window the user cannot see (off screen, or a "-headless" run)
// counts as focused, so nothing that waits for the focus ever waits there.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "host/WindowMessage.h"

// Header info flags the window reads.
enum : uint32_t {
    WINDOW_INFO_FULLSCREEN = 0x01,
    WINDOW_INFO_SCALE_TO_FIT = 0x10,
    WINDOW_INFO_SHOW_CURSOR = 0x20,
    WINDOW_INFO_RESIZABLE = 0x40,
    WINDOW_INFO_BORDERLESS = 0x4000,
};

struct WindowSettings {
    uint32_t infoFlags = 0;
    // The game's show-cursor option.
    bool showCursor = true;
    // Alt+Enter switches full screen.
    bool allowFullscreenSwitching = false;
    // The game's display name (UTF-8).
    const char* caption = nullptr;
};

struct HostWindow;

struct MainWindowState {
    HostWindow* handle = nullptr;
    WindowSettings settings;
    // The size the game asked for (WindowOps.h), and the client size after
    // fitting.
    int requestedWidth = 0;
    int requestedHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    // The size to return to when leaving full screen.
    int windowedWidth = 0;
    int windowedHeight = 0;
    // 0 arrow, -1 none.
    int cursorKind = 0;
    // Mouse buttons held down; the mouse is captured while above 0.
    int captureCount = 0;
    bool skipNextSize = true;
    // A size message asked the display to follow; the new client size, or
    // -1 and -1 when the message gave none.
    bool sizeChanged = false;
    int newClientWidth = 0;
    int newClientHeight = 0;
    // Set by the display: size messages are ignored in full screen and
    // while the display changes mode.
    bool fullscreen = false;
    bool changingDisplayMode = false;
    // The keyboard focus as the messages report it.
    bool focus = false;
    // No one can see the window.
    bool offscreen = false;
};
extern MainWindowState MainWindow;

// Frames until the display is reset after a size change (the main loop
// counts it down).
extern int DisplayResetCountdown;
// The game's running flag and the quit flag: the pump clears the first and
// sets the second when it takes the quit message.
extern bool GameRunning;
extern bool QuitReceived;

struct WindowSize {
    int width;
    int height;
};
// The client size for a requested one on a display screenWidth wide whose
// usable height for this window is availableHeight: too wide, it takes the
// display's width (with WINDOW_INFO_SCALE_TO_FIT the height keeps the
// aspect); then too high, it takes the available height (the width keeps
// the aspect with WINDOW_INFO_SCALE_TO_FIT).
WindowSize Window_FitToScreen(int width, int height, int screenWidth, int availableHeight, uint32_t infoFlags);

// Creates the main window (hidden; the display shows it) and installs the
// pump. False when no window could be made ("Failed to create mainwindow" on
// the debug console); the handle then stays null.
bool Window_Create(int width, int height, const WindowSettings& settings);
// Sends the destroy message and destroys the window. The video system stays
// for the next game of the process (Window_StopVideo ends it).
void Window_Destroy();
// Stops the video system at the process's end, once the window is gone.
void Window_StopVideo();
// Whether a person can see the display the windows go to: the video system
// started (it stays up, as for the games of the process) and not off screen.
bool Window_DisplaySeen();
// Handles one message; returns the message's result.
int64_t Window_WndProc(const WindowMessage& message);
// The pump: main thread only, returns at once elsewhere. The window
// procedure hands the input to the input layer (IO_On...), Alt+Enter to the
// full-screen switch and a device change to the pads, by name.
void Window_ProcessMessages();
// The pump once there is a window to pump for: what every wait of this
// layer calls, and the virtual machine's services slot.
void Window_Pump();
// Shows the window and raises it above the others.
void Window_BringToFront();
bool Window_HasFocus();

// Posts the quit message: the next pump ends the main loop.
void PostQuit();
// Forgets a quit posted and not yet taken: the game-file dialog's window
// ends without its quit reaching the game that follows.
void Window_DropQuit();
