// The window operations (see WindowOps.h).
#include "platform/WindowOps.h"

#include <cstring>

#include "host/HostInput.h"
#include "host/HostWindow.h"
#include "host/HostWindowPlacement.h"
#include "platform/IO.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "vm/MemoryManager.h"

namespace {

// Passes window requests to the host window held in MainWindow and keeps the caption, colour and
// size limits in file statics. Position, caption, limits and mouse moves go straight to the host,
// while resizes and full-screen switches meet in DisplayResetCountdown: a switch overwrites it,
// and a resize looks at it first so that a reset due at once is not put off. ClientSize feeds the
// size getters, the resize test and the windowed size saved on entering full screen, with
// MainWindow's stored size as the fallback.
constexpr int kResetNow = 1;
constexpr int kResetAfterResize = 10;

// An owned memory-manager block, freed when the next caption replaces it or on reset, so a pointer
// from Window_GetCaption must not be kept past either.
char* s_caption = nullptr;
uint32_t s_colour = 0;
// All four limits go to the host in one call, so each setter resends the others unchanged. A limit
// set before there is a handle is only stored, and goes out with the next setter called once the
// window exists.
int s_minWidth = 0;
int s_minHeight = 0;
int s_maxWidth = 0;
int s_maxHeight = 0;

void ApplyLimits()
{
    if (MainWindow.handle != nullptr)
        HostWindow_SetSizeLimits(MainWindow.handle, s_minWidth, s_minHeight, s_maxWidth, s_maxHeight);
}

void ClientSize(int* width, int* height)
{
    *width = MainWindow.clientWidth;
    *height = MainWindow.clientHeight;
    if (MainWindow.handle != nullptr)
        HostWindow_GetClientSize(MainWindow.handle, width, height);
}

}  // namespace

void Window_SetCaption(const char* text, bool /*force*/)
{
    if (text == nullptr)
        text = "";
    const size_t length = strlen(text);
    // The copy is made before the old block is freed: a failed allocation leaves the old caption
    // in place, and text may itself be the pointer Window_GetCaption returned.
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    if (copy == nullptr)
        return;
    memcpy(copy, text, length + 1);
    MemFree(s_caption);
    s_caption = copy;
    if (MainWindow.handle != nullptr)
        HostWindow_SetCaption(MainWindow.handle, s_caption);
}

const char* Window_GetCaption()
{
    if (s_caption != nullptr)
        return s_caption;
    // Until the game sets one, the caption is the one the window was made
    // with.
    if (MainWindow.handle != nullptr)
        return HostWindow_GetCaption(MainWindow.handle);
    return "";
}

void Window_SetColour(uint32_t colour)
{
    // Alpha is forced to opaque: 0x12345678 is kept as 0xFF345678 and read back as 0x345678.
    s_colour = (colour & 0xFFFFFFu) | 0xFF000000u;
}

uint32_t Window_GetColour()
{
    return s_colour & 0xFFFFFFu;
}

int Window_CursorIndex(int kind)
{
    if (kind > 0 || kind < -22)
        return -1;
    switch (kind) {
    case 0:
    case -2:
        return 0;
    case -1:
    case -5:
        return 1;
    case -3:
        return 2;
    case -4:
        return 3;
    case -6:
        return 4;
    case -7:
        return 5;
    case -8:
        return 6;
    case -9:
        return 7;
    case -10:
        return 8;
    case -11:
        return 9;
    case -12:
    case -21:
        return 10;
    case -19:
        return 12;
    case -20:
        return 13;
    case -22:
        return 14;
    default:
        return 11;  // -13 to -18
    }
}

void Window_SetCursor(int kind)
{
    // Stored before the checks, so Window_GetCursor reports the kind even when it picks no cursor
    // or the game shows none.
    MainWindow.cursorKind = kind;
    const int index = Window_CursorIndex(kind);
    if (index < 0 || !MainWindow.settings.showCursor)
        return;
    HostCursor_Set(index);
}

int Window_GetCursor()
{
    return MainWindow.cursorKind;
}

void Window_SetFullscreen(bool on)
{
    if (on == Display_IsFullscreen())
        return;
    if (on) {
        // Read before the display switches, while the client area still has its windowed size.
        ClientSize(&MainWindow.windowedWidth, &MainWindow.windowedHeight);
    }
    Display_SetFullscreen(on);
    MainWindow.fullscreen = on;
    DisplayResetCountdown = kResetNow;
}

bool Window_GetFullscreen()
{
    return Display_IsFullscreen();
}

void Window_SetPosition(int x, int y)
{
    if (!Display_IsFullscreen())
        HostWindow_SetPosition(MainWindow.handle, x, y);
}

void Window_SetSize(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    Display_SetRequestedSize(width, height);
    int clientWidth = 0;
    int clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    // Each resize that gets this far restarts the countdown at 10: 0 or 4 becomes 10, while 1 (a
    // reset due now) and anything above 10 stay as they are.
    if ((width != clientWidth || height != clientHeight) && !Display_IsFullscreen() &&
        DisplayResetCountdown != kResetNow && DisplayResetCountdown <= kResetAfterResize)
        DisplayResetCountdown = kResetAfterResize;
}

void Window_SetRectangle(int x, int y, int width, int height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    MainWindow.sizeChanged = true;
}

void Window_Center()
{
    if (Display_IsFullscreen() || MainWindow.handle == nullptr)
        return;
    int width = 0;
    int height = 0;
    // The requested size is used because a resize may still be waiting for its reset. On a 1920 by
    // 1080 area a 640 by 480 window goes to (640, 300); a window wider than the area gets a
    // negative x.
    Display_GetRequestedSize(&width, &height);
    HostDisplayArea area;
    if (width < 1 || height < 1 || !HostDisplay_GetArea(&area)) {
        HostWindow_Centre(MainWindow.handle);
        return;
    }
    HostWindow_SetPosition(MainWindow.handle, (area.width - width) / 2, (area.height - height) / 2);
}

int Window_GetX()
{
    int x = 0;
    int y = 0;
    HostWindow_GetPosition(MainWindow.handle, &x, &y);
    return x;
}

int Window_GetY()
{
    int x = 0;
    int y = 0;
    HostWindow_GetPosition(MainWindow.handle, &x, &y);
    return y;
}

int Window_GetClientWidth()
{
    int width = 0;
    int height = 0;
    ClientSize(&width, &height);
    return width;
}

int Window_GetClientHeight()
{
    int width = 0;
    int height = 0;
    ClientSize(&width, &height);
    return height;
}

void Window_SetRequestedSize(int32_t width, int32_t height)
{
    MainWindow.requestedWidth = width;
    MainWindow.requestedHeight = height;
}

int Window_GetRequestedWidth()
{
    return MainWindow.requestedWidth;
}

int Window_GetRequestedHeight()
{
    return MainWindow.requestedHeight;
}

void Window_SetMinWidth(int width)
{
    s_minWidth = width;
    ApplyLimits();
}

void Window_SetMinHeight(int height)
{
    s_minHeight = height;
    ApplyLimits();
}

void Window_SetMaxWidth(int width)
{
    s_maxWidth = width;
    ApplyLimits();
}

void Window_SetMaxHeight(int height)
{
    s_maxHeight = height;
    ApplyLimits();
}

int Window_GetMouseX()
{
    return IO_GetRawMouseX(0);
}

int Window_GetMouseY()
{
    return IO_GetRawMouseY(0);
}

void Window_SetMousePosition(int x, int y)
{
    if (MainWindow.focus)
        HostInput_WarpMouse(MainWindow.handle, x, y);
}

double* Window_GetVisibleRects(double x1, double y1, double x2, double y2, int* count)
{
    *count = 0;
    const int outputs = HostDisplay_GetCount();
    if (outputs <= 0)
        return nullptr;
    auto* block = static_cast<double*>(MEM_ALLOC(sizeof(double) * 8 * static_cast<size_t>(outputs)));
    if (block == nullptr)
        return nullptr;
    for (int n = 0; n < outputs; ++n) {
        double* out = block + 8 * n;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        HostDisplay_GetBounds(n, &x, &y, &width, &height);
        const double left = x > x1 ? x : x1;
        const double top = y > y1 ? y : y1;
        const double right = x + width < x2 ? x + width : x2;
        const double bottom = y + height < y2 ? y + height : y2;
        // Strict tests, so rectangles that merely touch do not overlap. With x1 = 1800 and x2 =
        // 2100, an output spanning 0 to 1920 gets 1800 to 1920 and its right-hand neighbour 1920
        // to 2100.
        const bool overlap = left < right && top < bottom;
        out[0] = overlap ? left : 0.0;
        out[1] = overlap ? top : 0.0;
        out[2] = overlap ? right : 0.0;
        out[3] = overlap ? bottom : 0.0;
        out[4] = x;
        out[5] = y;
        out[6] = x + width;
        out[7] = y + height;
    }
    *count = outputs;
    return block;
}

bool Window_GetVisible()
{
    return HostWindow_IsVisible(MainWindow.handle);
}

void WindowOps_Reset()
{
    MemFree(s_caption);
    // Cleared with the block, so Window_GetCaption falls back to the host's caption instead of
    // reading freed memory. The zeroed limits below are not sent to the window here.
    s_caption = nullptr;
    s_colour = 0;
    s_minWidth = s_minHeight = s_maxWidth = s_maxHeight = 0;
}
