// The main window, window procedure and pump (see Window.h).
#include "platform/Window.h"

#include "console/Console.h"
#include "host/HostWindow.h"
#include "platform/DialogOverlay.h"
#include "platform/Gamepad.h"
#include "platform/Joystick.h"
#include "platform/IO.h"
#include "platform/ProcessEntry.h"
#include "platform/TouchDevices.h"
#include "platform/WindowOps.h"
#include "vm/GameEnd.h"
#include "services/PauseEvent.h"
#include "vm/MainLoop.h"
#include "vm/RunnerState.h"

// Turns host window messages into game input and window state, and holds the globals through which
// the window talks to the rest of the program. Window_Create resets and fills MainWindow; from
// then on Window_ProcessMessages fetches messages one at a time and passes them to Window_WndProc.
// Two events are deferred instead of handled on the spot. A size message only records the new size
// and starts DisplayResetCountdown, and PostQuit only sets a flag, which the pump later turns into
// GameRunning and QuitReceived.
MainWindowState MainWindow;
int DisplayResetCountdown = 0;
bool GameRunning = false;
bool QuitReceived = false;

namespace {

constexpr int kDisplayResetFrames = 10;
constexpr int kVkControl = 17;
constexpr int kVkAlt = 18;
constexpr int kVkLeftControl = 162;
constexpr int kVkRightControl = 163;
constexpr int kVkLeftAlt = 164;
constexpr int kVkRightAlt = 165;
constexpr int kVkF4 = 115;

// Stands in for a queued quit message. It is a flag and not a count, so several posts before the
// next pump end in a single quit.
bool s_quitPosted = false;

// Key down or up for one key; Alt and Control also as their sided key.
void KeyEvent(const WindowMessage& message, bool down)
{
    const auto key = static_cast<int>(message.wParam);
    const bool repeat = (message.lParam & KEYDATA_REPEAT) != 0;
    const bool extended = (message.lParam & KEYDATA_EXTENDED) != 0;
    auto send = [&](int code) {
        if (down)
            IO_OnKeyDown(code, message.modifiers, repeat);
        else
            IO_OnKeyUp(code, message.modifiers);
    };
    // The general code goes out before the sided one. Alt with the extended bit set sends 18 and
    // then 165; without the bit it sends 18 and then 164. Other keys send one code.
    send(key);
    if (key == kVkAlt)
        send(extended ? kVkRightAlt : kVkLeftAlt);
    else if (key == kVkControl)
        send(extended ? kVkRightControl : kVkLeftControl);
}

void ButtonDown(int button, const WindowMessage& message)
{
    // Capture starts only on the step from 0 to 1. A second button pressed meanwhile raises the
    // count to 2, so releasing either one leaves 1 and the capture stays.
    if (++MainWindow.captureCount == 1)
        HostMouse_SetCapture(true);
    IO_OnButtonDown(button, WindowMessage_LowWord(message.lParam), WindowMessage_HighWord(message.lParam));
}

void ButtonUp(int button, const WindowMessage& message)
{
    // A release can arrive without its press being counted. Left at -1, the count would reach only
    // 0 on the next press, and that press would not capture the mouse; hence the reset to 0.
    if (--MainWindow.captureCount <= 0) {
        MainWindow.captureCount = 0;
        HostMouse_SetCapture(false);
    }
    IO_OnButtonUp(button, WindowMessage_LowWord(message.lParam), WindowMessage_HighWord(message.lParam));
}

void OnSize(const WindowMessage& message)
{
    if (MainWindow.fullscreen || MainWindow.changingDisplayMode)
        return;
    // Other kinds of size message, such as the one for minimizing, must not resize the display.
    if (message.wParam != SIZE_RESTORED && message.wParam != SIZE_MAXIMIZED)
        return;
    const int width = WindowMessage_LowWord(message.lParam);
    const int height = WindowMessage_HighWord(message.lParam);
    // The first message to get this far uses up the flag, whether or not its size matches.
    // Messages turned away above leave it set.
    if (MainWindow.skipNextSize) {
        MainWindow.skipNextSize = false;
        if (width == MainWindow.clientWidth && height == MainWindow.clientHeight)
            return;
    }
    MainWindow.sizeChanged = true;
    if (width != 0 && height != 0) {
        MainWindow.newClientWidth = width;
        MainWindow.newClientHeight = height;
    } else {
        MainWindow.newClientWidth = -1;
        MainWindow.newClientHeight = -1;
    }
    DisplayResetCountdown = kDisplayResetFrames;
}

}  // namespace

// The width is fitted first and the height second, and the second step can only shrink the result
// further. With scaling, 2000x1000 on a display 1000 wide with 250 available becomes 1000x500 and
// then 500x250; without scaling it becomes 1000x250.
WindowSize Window_FitToScreen(int width, int height, int screenWidth, int availableHeight, uint32_t infoFlags)
{
    const bool scale = (infoFlags & WINDOW_INFO_SCALE_TO_FIT) != 0;
    // The height is worked out before the width is overwritten, because the ratio needs the old
    // width. The second step keeps the same order with the roles swapped.
    if (width > screenWidth) {
        if (scale)
            height = static_cast<int>(static_cast<float>(height) * static_cast<float>(screenWidth) /
                                      static_cast<float>(width));
        width = screenWidth;
    }
    if (availableHeight < height) {
        if (scale)
            width = static_cast<int>(static_cast<float>(availableHeight) / static_cast<float>(height) *
                                     static_cast<float>(width));
        height = availableHeight;
    }
    return {width, height};
}

bool Window_Create(int width, int height, const WindowSettings& settings)
{
    // Clears everything an earlier window left, including held buttons and the full-screen flag,
    // and sets skipNextSize again for the new window's first size message.
    MainWindow = MainWindowState();
    // A new window's buffers are made at its size: a countdown left by an
    // earlier window (resized just before its run ended) has nothing to
    // follow, and would reset the new device to the window a few frames on.
    DisplayResetCountdown = 0;
    MainWindow.settings = settings;
    MainWindow.requestedWidth = width;
    MainWindow.requestedHeight = height;
    if (!HostVideo_Start()) {
        DebugConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    const uint32_t flags = settings.infoFlags;
    const bool borderless = (flags & WINDOW_INFO_BORDERLESS) != 0 || (flags & WINDOW_INFO_FULLSCREEN) != 0;
    // Preset with the requested size, so a field the call does not fill in leaves that dimension
    // as requested.
    HostDisplayArea area{width, height, width, height};
    HostDisplay_GetArea(&area);
    // A window with a border may only cover the usable part (its
    // decorations are not known before it exists); a borderless one the
    // whole display.
    const int available = (flags & WINDOW_INFO_BORDERLESS) != 0 ? area.height : area.usableHeight;
    TraceConsole->Output("AdjustWindowRectEx\n");
    const WindowSize size = Window_FitToScreen(width, height, area.width, available, flags);
    MainWindow.clientWidth = size.width;
    MainWindow.clientHeight = size.height;
    // A game that starts in full screen keeps the size it asked for, unfitted, as the one to
    // return to. A windowed start keeps the fitted size.
    if ((flags & WINDOW_INFO_FULLSCREEN) != 0) {
        MainWindow.windowedWidth = width;
        MainWindow.windowedHeight = height;
    } else {
        MainWindow.windowedWidth = size.width;
        MainWindow.windowedHeight = size.height;
    }
    uint32_t style = 0;
    if (borderless)
        style = HOST_WINDOW_BORDERLESS;
    else if ((flags & WINDOW_INFO_RESIZABLE) != 0)
        style = HOST_WINDOW_RESIZABLE;
    TraceConsole->Output("CreateWindowEx\n");
    MainWindow.handle = HostWindow_Create(size.width, size.height, style);
    if (MainWindow.handle == nullptr) {
        DebugConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    HostWindow_SetCaption(MainWindow.handle, settings.caption);
    HostCursor_LoadTable();
    // The cursor shows only when both the data file's flag and the game's option allow it.
    if ((flags & WINDOW_INFO_SHOW_CURSOR) != 0 && settings.showCursor) {
        MainWindow.cursorKind = 0;
        HostCursor_Set(0);
    } else {
        MainWindow.cursorKind = -1;
        HostCursor_Set(-1);
    }
    MainWindow.offscreen = HostVideo_IsOffscreen();
    // Takes the starting focus from the host; the focus and activation messages update it
    // afterwards.
    MainWindow.focus = HostWindow_HasFocus(MainWindow.handle);
    return true;
}

void Window_Destroy()
{
    if (MainWindow.handle != nullptr) {
        // Handling this message posts a quit. It stays pending after the window is gone, until a
        // pump takes it or Window_DropQuit forgets it.
        Window_WndProc({MainWindow.handle, WM_DESTROY, 0, 0, 0});
        HostWindow_Destroy(MainWindow.handle);
        MainWindow.handle = nullptr;
        MainWindow.captureCount = 0;
    }
}

void Window_StopVideo()
{
    HostVideo_Stop();
}

bool Window_DisplaySeen()
{
    return HostVideo_Start() && !HostVideo_IsOffscreen();
}

int64_t Window_WndProc(const WindowMessage& message)
{
    switch (message.message) {
    case WM_DESTROY:
        PostQuit();
        return 0;
    case WM_SIZE:
        OnSize(message);
        return 0;
    case WM_ACTIVATE:
        // The low word is 0 when the window is being deactivated. The high word carries the
        // minimized state and has to be masked off.
        if ((message.wParam & 0xFFFF) == 0)
            PauseEvent_Register();
        if (MainWindow.fullscreen && MainWindow.handle != nullptr) {
            if ((message.wParam & 0xFFFF) != 0)
                HostWindow_Restore(MainWindow.handle);
            else
                HostWindow_Minimize(MainWindow.handle);
        }
        return 0;
    case WM_SETFOCUS:
        MainWindow.focus = true;
        return 0;
    case WM_KILLFOCUS:
        MainWindow.focus = false;
        return 0;
    case WM_CLOSE:
        PostQuit();
        return 0;
    case WM_ACTIVATEAPP:
        IO_OnActivation();
        MainWindow.focus = message.wParam != 0;
        return 0;
    case WM_KEYDOWN:
        // An open dialog takes the keyboard; key ups still reach the game,
        // so no key stays held.
        if (!DialogOverlay_OnKeyDown(static_cast<int>(message.wParam)))
            KeyEvent(message, true);
        return 0;
    case WM_SYSKEYDOWN:
        if (message.wParam == kVkF4) {
            // Alt+F4 closes the window, unless this game was started by
            // another one: then it ends, and the other game comes back.
            if (!ChainedGame)
                return Window_WndProc({message.window, WM_CLOSE, 0, 0, 0});
            EndGame(0, nullptr);
        }
        KeyEvent(message, true);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        KeyEvent(message, false);
        return 0;
    case WM_CHAR:
        if (!DialogOverlay_OnCharacter(static_cast<uint16_t>(message.wParam)))
            IO_OnCharacter(static_cast<uint16_t>(message.wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The value 13 is the Enter key's character code, which makes this Alt+Enter. Other Alt
        // menu keys are ignored.
        if (message.wParam == SC_KEYMENU && message.lParam == 13 && MainWindow.settings.allowFullscreenSwitching)
            Window_SetFullscreen(!Window_GetFullscreen());
        return 0;
    case WM_POINTERDOWN:
        TouchDevices_Down(message.wParam, WindowMessage_LowWord(message.lParam),
                          WindowMessage_HighWord(message.lParam));
        return 0;
    case WM_POINTERUPDATE:
        TouchDevices_Move(message.wParam, WindowMessage_LowWord(message.lParam),
                          WindowMessage_HighWord(message.lParam));
        return 0;
    case WM_POINTERUP:
        TouchDevices_Up(message.wParam, WindowMessage_LowWord(message.lParam), WindowMessage_HighWord(message.lParam));
        return 0;
    case WM_MOUSEMOVE:
        IO_OnMouseMove(WindowMessage_LowWord(message.lParam), WindowMessage_HighWord(message.lParam));
        return 0;
    case WM_LBUTTONDOWN:
        ButtonDown(1, message);
        return 0;
    case WM_RBUTTONDOWN:
        ButtonDown(2, message);
        return 0;
    case WM_MBUTTONDOWN:
        ButtonDown(3, message);
        return 0;
    case WM_LBUTTONUP:
        ButtonUp(1, message);
        return 0;
    case WM_RBUTTONUP:
        ButtonUp(2, message);
        return 0;
    case WM_MBUTTONUP:
        ButtonUp(3, message);
        return 0;
    case WM_MOUSEWHEEL: {
        // The wheel movement is the high word, read as a signed 16-bit number: 0xFF88 gives -120,
        // a turn downwards. Without the narrowing cast it would be 65416 and count as upwards.
        const int delta = static_cast<int16_t>(static_cast<uint16_t>((message.wParam >> 16) & 0xFFFF));
        if (delta == 0)
            return 1;
        return IO_OnWheel(delta > 0, message.modifiers) ? 0 : 1;
    }
    case WM_DEVICECHANGE:
        Gamepad_OnDeviceChange();
        Joystick_CheckPresence();
        return 0;
    default:
        return 0;
    }
}

void Window_ProcessMessages()
{
    if (!Process_IsMainThread())
        return;
    for (;;) {
        // Tested before each fetch, so a quit posted while handling one message ends the pump
        // before the next is taken. Events still queued stay with the host.
        if (s_quitPosted) {
            s_quitPosted = false;
            GameRunning = false;
            QuitReceived = true;
            DialogOverlay_OnQuit();
            return;
        }
        WindowMessage message;
        if (!HostEvents_Next(&message))
            return;
        // Messages for other windows (none are made here) are dropped.
        if (message.window != nullptr && message.window != MainWindow.handle)
            continue;
        Window_WndProc(message);
    }
}

void Window_Pump()
{
    if (MainWindow.handle != nullptr)
        Window_ProcessMessages();
}

void Window_BringToFront()
{
    if (MainWindow.handle != nullptr)
        HostWindow_Raise(MainWindow.handle);
}

bool Window_HasFocus()
{
    return MainWindow.focus || MainWindow.offscreen || Headless;
}

void PostQuit()
{
    s_quitPosted = true;
}

void Window_DropQuit()
{
    s_quitPosted = false;
}
