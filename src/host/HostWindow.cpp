// The window stand-in over SDL (see HostWindow.h).
//
// Events become window messages in the order the runtime's own platform sends
// them: a focus gain is "application active, window active, focus"; a loss
// is "window inactive, application inactive, focus lost". Keys held with Alt
// (and without Control) are system keys, and Alt with Enter also asks for the
// key menu, which is how the window procedure sees the full-screen switch.
// Backspace, Tab, Enter and Escape type their control characters, as text
// input never reports them.
#include "host/HostWindow.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/Console.h"
#include "host/HostGpuDevice.h"
#include "host/HostKeys.h"

namespace {

SDL_Window* ToSdl(HostWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

HostWindow* FromSdl(SDL_Window* window)
{
    return reinterpret_cast<HostWindow*>(window);
}

SDL_Cursor* s_cursors[HOST_CURSOR_COUNT];

// Messages made from one system event wait here until they are taken. A text
// event gives at most one unit per byte (32 bytes), a focus change three.
constexpr int kQueueSize = 64;
WindowMessage s_queue[kQueueSize];
int s_queueHead = 0;
int s_queueCount = 0;

void Post(HostWindow* window, uint32_t id, uint64_t wParam, int64_t lParam, int modifiers)
{
    if (s_queueCount == kQueueSize)
        return;  // cannot happen with the sizes above; never overwrite
    s_queue[(s_queueHead + s_queueCount) % kQueueSize] = {window, id, wParam, lParam, modifiers};
    ++s_queueCount;
}

int ModifierBits(uint16_t mod)
{
    int bits = 0;
    if ((mod & KMOD_SHIFT) != 0)
        bits |= MODIFIER_SHIFT;
    if ((mod & KMOD_ALT) != 0)
        bits |= MODIFIER_ALT;
    if ((mod & KMOD_CTRL) != 0)
        bits |= MODIFIER_CONTROL;
    return bits;
}

HostWindow* EventWindow(uint32_t windowId)
{
    return FromSdl(SDL_GetWindowFromID(windowId));
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    HostWindow* window = EventWindow(event.windowID);
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // Alt+F4 reaches the program only as the window manager's close
        // request; with Alt still held it is passed on as the key, which
        // the window procedure handles as the close it stands for.
        // Its release never comes, so it is released at once.
        if ((SDL_GetModState() & KMOD_ALT) != 0 && (SDL_GetModState() & KMOD_CTRL) == 0) {
            const int64_t keyData = 1 | (static_cast<int64_t>(SDL_SCANCODE_F4) << 16);
            const int modifiers = ModifierBits(SDL_GetModState());
            Post(window, WM_SYSKEYDOWN, 115, keyData, modifiers);
            Post(window, WM_SYSKEYUP, 115, keyData | KEYDATA_REPEAT | KEYDATA_RELEASED, modifiers);
        } else {
            Post(window, WM_CLOSE, 0, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Post(window, WM_ACTIVATEAPP, 1, 0, 0);
        Post(window, WM_ACTIVATE, 1, 0, 0);
        Post(window, WM_SETFOCUS, 0, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // lParam 0: the window that takes the focus belongs to another
        // application.
        Post(window, WM_ACTIVATE, 0, 0, 0);
        Post(window, WM_ACTIVATEAPP, 0, 0, 0);
        Post(window, WM_KILLFOCUS, 0, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        uint64_t kind = SIZE_RESTORED;
        if (window != nullptr) {
            const uint32_t flags = SDL_GetWindowFlags(ToSdl(window));
            if ((flags & SDL_WINDOW_MINIMIZED) != 0)
                kind = SIZE_MINIMIZED;
            else if ((flags & SDL_WINDOW_MAXIMIZED) != 0)
                kind = SIZE_MAXIMIZED;
        }
        Post(window, WM_SIZE, kind, WindowMessage_PackWords(event.data1, event.data2), 0);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        Post(window, WM_SIZE, SIZE_MINIMIZED, 0, 0);
        break;
    default:
        break;
    }
}

void TranslateKey(const SDL_KeyboardEvent& event)
{
    bool extended = false;
    const int key = HostKeys_ToVirtualKey(event.keysym.sym, event.keysym.scancode, &extended);
    if (key == 0)
        return;
    HostWindow* window = EventWindow(event.windowID);
    const int modifiers = ModifierBits(event.keysym.mod);
    const bool altKey = key == 18;
    const bool system = ((modifiers & MODIFIER_ALT) != 0 || altKey) && (modifiers & MODIFIER_CONTROL) == 0;
    int64_t keyData = 1 | (static_cast<int64_t>(event.keysym.scancode & 0xFF) << 16);
    if (extended)
        keyData |= KEYDATA_EXTENDED;
    if (event.type == SDL_KEYUP) {
        keyData |= KEYDATA_REPEAT | KEYDATA_RELEASED;
        Post(window, system ? WM_SYSKEYUP : WM_KEYUP, static_cast<uint64_t>(key), keyData, modifiers);
        return;
    }
    if (event.repeat != 0)
        keyData |= KEYDATA_REPEAT;
    Post(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<uint64_t>(key), keyData, modifiers);
    if (system) {
        if (key == 13 && event.repeat == 0)
            Post(window, WM_SYSCOMMAND, SC_KEYMENU, 13, modifiers);
        return;
    }
    if (key == 8 || key == 9 || key == 13 || key == 27)
        Post(window, WM_CHAR, static_cast<uint64_t>(key), keyData, modifiers);
}

// One WM_CHAR per UTF-16 unit of the UTF-8 text; a malformed byte is skipped.
void TranslateText(const SDL_TextInputEvent& event)
{
    HostWindow* window = EventWindow(event.windowID);
    const int modifiers = ModifierBits(SDL_GetModState());
    const auto* p = reinterpret_cast<const unsigned char*>(event.text);
    const unsigned char* end = p + strnlen(event.text, sizeof event.text);
    while (p < end) {
        uint32_t code = *p;
        int length = 1;
        if (code >= 0xF0 && code < 0xF8) {
            length = 4;
            code &= 0x07;
        } else if (code >= 0xE0) {
            length = code < 0xF0 ? 3 : 0;
            code &= 0x0F;
        } else if (code >= 0xC0) {
            length = 2;
            code &= 0x1F;
        } else if (code >= 0x80) {
            length = 0;
        }
        if (length == 0 || p + length > end) {
            ++p;
            continue;
        }
        bool valid = true;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (!valid || code > 0x10FFFF) {
            ++p;
            continue;
        }
        p += length;
        if (code >= 0x10000) {
            code -= 0x10000;
            Post(window, WM_CHAR, 0xD800 + (code >> 10), 1, modifiers);
            Post(window, WM_CHAR, 0xDC00 + (code & 0x3FF), 1, modifiers);
        } else {
            Post(window, WM_CHAR, code, 1, modifiers);
        }
    }
}

uint64_t MouseButtonFlags(uint32_t state, int modifiers)
{
    uint64_t flags = 0;
    if ((state & SDL_BUTTON_LMASK) != 0)
        flags |= 0x01;
    if ((state & SDL_BUTTON_RMASK) != 0)
        flags |= 0x02;
    if ((modifiers & MODIFIER_SHIFT) != 0)
        flags |= 0x04;
    if ((modifiers & MODIFIER_CONTROL) != 0)
        flags |= 0x08;
    if ((state & SDL_BUTTON_MMASK) != 0)
        flags |= 0x10;
    return flags;
}

void TranslateButton(const SDL_MouseButtonEvent& event)
{
    if (event.which == SDL_TOUCH_MOUSEID)
        return;  // touches arrive through the touch layer
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    uint32_t id;
    switch (event.button) {
    case SDL_BUTTON_LEFT:
        id = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        id = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        id = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    const int modifiers = ModifierBits(SDL_GetModState());
    Post(EventWindow(event.windowID), id, MouseButtonFlags(SDL_GetMouseState(nullptr, nullptr), modifiers),
         WindowMessage_PackWords(event.x, event.y), modifiers);
}

// A finger's position, which SDL gives as a fraction of the window, in the
// window's pixels.
void TranslateFinger(const SDL_TouchFingerEvent& event)
{
    SDL_Window* window = SDL_GetWindowFromID(event.windowID);
    if (window == nullptr)
        window = SDL_GetMouseFocus();
    if (window == nullptr)
        return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const auto x = static_cast<int>(event.x * static_cast<float>(width));
    const auto y = static_cast<int>(event.y * static_cast<float>(height));
    const uint32_t id = event.type == SDL_FINGERDOWN ? WM_POINTERDOWN
                        : event.type == SDL_FINGERUP ? WM_POINTERUP
                                                     : WM_POINTERUPDATE;
    Post(FromSdl(window), id, static_cast<uint64_t>(event.fingerId), WindowMessage_PackWords(x, y),
         ModifierBits(SDL_GetModState()));
}

void Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        Post(nullptr, WM_CLOSE, 0, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_MOUSEMOTION: {
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        const int modifiers = ModifierBits(SDL_GetModState());
        Post(EventWindow(event.motion.windowID), WM_MOUSEMOVE, MouseButtonFlags(event.motion.state, modifiers),
             WindowMessage_PackWords(event.motion.x, event.motion.y), modifiers);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        TranslateFinger(event.tfinger);
        break;
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.y == 0)
            break;
        int steps = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        const int modifiers = ModifierBits(SDL_GetModState());
        int x = 0;
        int y = 0;
        const uint32_t buttons = SDL_GetMouseState(&x, &y);
        // The delta travels in the high word, 120 per notch.
        const uint64_t wParam =
            (static_cast<uint64_t>(static_cast<uint16_t>(steps * 120)) << 16) | MouseButtonFlags(buttons, modifiers);
        Post(EventWindow(event.wheel.windowID), WM_MOUSEWHEEL, wParam, WindowMessage_PackWords(x, y), modifiers);
        break;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        Post(nullptr, WM_DEVICECHANGE, 0, 0, 0);
        break;
    default:
        break;
    }
}

// Keeps the GL driver libraries that a GL window brought in loaded for the
// rest of the process: the video system closes them when it stops, and a
// device made again after a loss or a restart would load them anew, while
// their one-time tables would be left unreachable.
int PinLibrary(struct dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (strstr(name, "_dri.so") != nullptr || strstr(name, "libEGL_") != nullptr ||
        strstr(name, "libGLX_") != nullptr || strstr(name, "libgallium") != nullptr ||
        strstr(name, "libglapi") != nullptr) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        if (handle != nullptr)
            dlclose(handle);
    }
    return 0;
}

// Set while the video system holds a reference of its own on the GL
// library. SDL loads the library with the first GL window and unloads it
// with the last, and an off-screen one reloads the whole GL driver with it:
// a process that runs game after game, each with a window of its own, would
// load and unload the driver once a game, and after some hundreds of loads
// Mesa's crashes inside the driver while the device is made. So the first
// GL window's library stays loaded until the video system stops, and each
// later window makes only its surface and context. The library's EGL
// configuration is chosen when it loads, from the attributes every window
// here asks for alike, so holding it changes no later window's pixels.
bool s_glLibraryHeld = false;

bool StartVideo(const char* driver)
{
    if (driver != nullptr)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

bool HostVideo_Start()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    // A video system stopped behind this layer's back (SDL_Quit) took its
    // library with it.
    s_glLibraryHeld = false;
    // The pump stops reading as soon as the quit message comes; a marker
    // left behind in the queue would make the next pump see no events.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    const bool driverNamed = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (StartVideo(nullptr)) {
        // When the X server named refuses the connection (its client table
        // full, say), SDL starts its off-screen driver by itself and says
        // nothing: say it here, as for the fall-backs below.
        const char* display = getenv("DISPLAY");
        if (!driverNamed && HostVideo_IsOffscreen() && display != nullptr && display[0] != '\0')
            DebugConsole->Output("No display (%s could not be opened): the window runs off screen\n", display);
        return true;
    }
    char firstError[256];
    SDL_strlcpy(firstError, SDL_GetError(), sizeof firstError);
    for (const char* fallback : {"offscreen", "dummy"}) {
        if (StartVideo(fallback)) {
            DebugConsole->Output("No display (%s): the window runs off screen\n", firstError);
            return true;
        }
    }
    DebugConsole->Output("No video driver could start: %s\n", firstError);
    return false;
}

void HostVideo_Stop()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    for (SDL_Cursor*& cursor : s_cursors) {
        if (cursor != nullptr)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    s_queueCount = 0;
    HostGpu_DropKeptContext();
    // The video system's end does not unload the GL library by itself.
    if (s_glLibraryHeld)
        SDL_GL_UnloadLibrary();
    s_glLibraryHeld = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool HostVideo_IsRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool HostVideo_IsOffscreen()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

bool HostDisplay_GetArea(HostDisplayArea* area)
{
    SDL_Rect bounds;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayBounds(0, &bounds) != 0)
        return false;
    SDL_Rect usable = bounds;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = bounds;
    *area = {bounds.w, bounds.h, usable.w, usable.h};
    return true;
}

void HostDisplay_GetDpi(float* x, float* y)
{
    float horizontal = 0.0f;
    float vertical = 0.0f;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayDPI(0, nullptr, &horizontal, &vertical) != 0 ||
        !(horizontal > 0.0f) || !(vertical > 0.0f)) {
        horizontal = 96.0f;
        vertical = 96.0f;
    }
    *x = horizontal;
    *y = vertical;
}

HostWindow* HostWindow_Create(int clientWidth, int clientHeight, uint32_t style)
{
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if ((style & HOST_WINDOW_BORDERLESS) != 0)
        flags |= SDL_WINDOW_BORDERLESS;
    if ((style & HOST_WINDOW_RESIZABLE) != 0)
        flags |= SDL_WINDOW_RESIZABLE;
    // Windows take OpenGL when the video driver can, so that the GPU
    // stand-in can make its context on them; the context's kind must be
    // asked for before the window exists.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's framebuffer is drawn into as a colour render target is,
    // so it keeps alpha as those do; it takes no depth or stencil, which
    // would cost every frame: a frame that needs them on the screen is drawn
    // off screen (HostSwapChain_BufferDrawsAsTexture). A driver without such
    // a framebuffer gets one without alpha, and frames are then drawn off
    // screen too.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight,
                                          flags | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight,
                                  flags | SDL_WINDOW_OPENGL);
    }
    if (window != nullptr) {
        dl_iterate_phdr(PinLibrary, nullptr);
        if (!s_glLibraryHeld)
            s_glLibraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    } else {
        window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight, flags);
    }
    if (window == nullptr)
        DebugConsole->Output("Window: %s\n", SDL_GetError());
    return FromSdl(window);
}

void HostWindow_Destroy(HostWindow* window)
{
    if (window == nullptr)
        return;
    // Messages still queued for the window would name a freed window.
    int kept = 0;
    for (int i = 0; i < s_queueCount; ++i) {
        const WindowMessage& message = s_queue[(s_queueHead + i) % kQueueSize];
        if (message.window != window)
            s_queue[(s_queueHead + kept++) % kQueueSize] = message;
    }
    s_queueCount = kept;
    // Nor may the system's events still waiting reach the next window: the
    // video system outlives its windows, game after game, so the queue that
    // its stop used to empty is emptied here. What waits is the window's own
    // (its last focus change, keys, moves) or the close that ended its game
    // (the quit that follows a close request); devices are listed afresh by
    // the next game.
    SDL_DestroyWindow(ToSdl(window));
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void HostWindow_SetCaption(HostWindow* window, const char* caption)
{
    SDL_SetWindowTitle(ToSdl(window), caption != nullptr ? caption : "");
}

const char* HostWindow_GetCaption(HostWindow* window)
{
    return SDL_GetWindowTitle(ToSdl(window));
}

void HostWindow_GetClientSize(HostWindow* window, int* width, int* height)
{
    SDL_GetWindowSize(ToSdl(window), width, height);
}

void HostWindow_SetClientSize(HostWindow* window, int width, int height, bool centre)
{
    SDL_SetWindowSize(ToSdl(window), width, height);
    if (centre)
        SDL_SetWindowPosition(ToSdl(window), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void HostWindow_Show(HostWindow* window)
{
    SDL_ShowWindow(ToSdl(window));
}

void HostWindow_Raise(HostWindow* window)
{
    SDL_ShowWindow(ToSdl(window));
    SDL_RaiseWindow(ToSdl(window));
}

void HostWindow_Restore(HostWindow* window)
{
    SDL_RestoreWindow(ToSdl(window));
}

void HostWindow_Minimize(HostWindow* window)
{
    SDL_MinimizeWindow(ToSdl(window));
}

bool HostWindow_HasFocus(HostWindow* window)
{
    return window != nullptr && SDL_GetKeyboardFocus() == ToSdl(window);
}

void HostMouse_SetCapture(bool captured)
{
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void HostCursor_LoadTable()
{
    constexpr int kNone = -1;
    static constexpr int kSystemCursors[HOST_CURSOR_COUNT] = {
        SDL_SYSTEM_CURSOR_ARROW,     kNone,
        SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,
        SDL_SYSTEM_CURSOR_SIZEALL,
    };
    for (int i = 0; i < HOST_CURSOR_COUNT; ++i) {
        if (s_cursors[i] != nullptr || kSystemCursors[i] == kNone)
            continue;
        s_cursors[i] = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kSystemCursors[i]));
    }
}

void HostCursor_Set(int kind)
{
    if (kind < 0 || kind >= HOST_CURSOR_COUNT || kind == 1) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* cursor = s_cursors[kind] != nullptr ? s_cursors[kind] : s_cursors[0];
    if (cursor != nullptr)
        SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

bool HostEvents_Next(WindowMessage* message)
{
    SDL_Event event;
    while (s_queueCount == 0) {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_PollEvent(&event) == 0)
            return false;
        Translate(event);
    }
    *message = s_queue[s_queueHead];
    s_queueHead = (s_queueHead + 1) % kQueueSize;
    --s_queueCount;
    return true;
}
