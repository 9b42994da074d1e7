// Window positions to room positions and back (see WindowMapping.h).
#include "platform/WindowMapping.h"

#include <cmath>
#include <cstring>

#include "data/Header.h"
#include "console/Console.h"
#include "draw/RenderFrame.h"
#include "draw/Surface.h"
#include "host/HostWindow.h"
#include "instance/CurrentRoom.h"
#include "platform/IO.h"
#include "platform/Window.h"
#include "room/Camera.h"
#include "room/Room.h"
#include "vm/Pi.h"

namespace {

// Nearest integer, ties to even (the default rounding mode).
int Nearest(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
    // Converting NaN or an out-of-range value to int is undefined. Ties go to the even number: 2.5
    // gives 2 and 3.5 gives 4.
    if (!(std::fabs(value) < 2147483647.0))
        return 0;
    return static_cast<int>(std::nearbyint(value));
}

int Trunc(double value)
{
    // Same guard as in Nearest. The cast drops the fraction toward zero, so 0.7 and -0.7 both give
    // 0.
    if (!(std::fabs(value) < 2147483647.0))
        return 0;
    return static_cast<int>(value);
}

// Truncation of a value that went through a camera's single-precision
// matrices: a whole number that came out a hair below itself (49.99999 for
// 50) would truncate to the pixel before it, so values within a thousandth
// of a whole number count as that number.
int TruncSnapped(double value)
{
    // For example, 49.9996 is 0.0004 from 50 and gives 50, while 49.99 is too far away and gives
    // 49. NaN fails the comparison, passes through unchanged and becomes 0 in Trunc.
    const double nearest = std::nearbyint(value);
    return Trunc(std::fabs(value - nearest) < 0.001 ? nearest : value);
}

bool Usable(const WindowMapping& mapping, int view)
{
    // The range test has to come before the array access. The port sizes are tested because the
    // mappings divide by them or scale with them.
    if (view < 0 || view >= WINDOW_VIEWPORT_COUNT)
        return false;
    const WindowViewport& port = mapping.viewports[view];
    return port.active && port.portWidth != 0 && port.portHeight != 0;
}

bool WindowMappingCandidate(const WindowMapping& mapping, int view)
{
    // There is no range check here, so the caller must pass 0 to 31, as both search loops do. An
    // empty port is not noticed here either; the mapping itself refuses it.
    return mapping.viewports[view].active && mapping.viewVisible[view] && mapping.viewOnScreen[view];
}

// The row vector (x, y, 0, 1) times the matrix; false when w is 0.
bool Transform(const float m[16], double x, double y, double* outX, double* outY)
{
    // Elements 8 to 11 are left out because z is 0, and 12, 13 and 15 are the translation row. The
    // outputs are written only once w is known not to be 0.
    const double tx = x * m[0] + y * m[4] + m[12];
    const double ty = x * m[1] + y * m[5] + m[13];
    const double tw = x * m[3] + y * m[7] + m[15];
    if (tw == 0.0)
        return false;
    *outX = tx / tw;
    *outY = ty / tw;
    return true;
}

// The live cameras' matrices, rebuilt first when the view moved.
bool CameraMatrices(int32_t cameraId, float viewProjection[16], float inverse[16])
{
    CCamera* camera = g_CameraManager.FindCamera(cameraId);
    if (camera == nullptr)
        return false;
    if (camera->IsViewDirty())
        camera->RebuildFromView();
    memcpy(viewProjection, camera->GetViewProjMat().m, sizeof camera->GetViewProjMat().m);
    memcpy(inverse, camera->GetInvViewProjMat().m, sizeof camera->GetInvViewProjMat().m);
    return true;
}

// Whether the view's mapping of the position lands inside the view.
bool Contains(const WindowMapping& mapping, int view, int wx, int wy, int* rx, int* ry)
{
    // On success this has already stored the room position, so the outputs can change even when
    // Contains then returns false.
    if (!WindowMapping_WindowToRoomForView(mapping, view, wx, wy, rx, ry))
        return false;
    const WindowViewport& port = mapping.viewports[view];
    // A version-2 view is tested by its port, in application-surface pixels, because a camera need
    // not match a room rectangle. The divisors cannot be 0 here, since the call above refuses an
    // empty output area.
    if (mapping.version2) {
        const WindowRect out = WindowMapping_OutputRect(mapping);
        const double sx =
            (static_cast<double>(wx) - out.left) * mapping.surfaceWidth / (mapping.clientWidth - 2 * out.left);
        const double sy =
            (static_cast<double>(wy) - out.top) * mapping.surfaceHeight / (mapping.clientHeight - 2 * out.top);
        return sx >= port.portX && sx < port.portX + port.portWidth && sy >= port.portY &&
               sy < port.portY + port.portHeight;
    }
    // The left and top edges belong to the view and the right and bottom ones do not, so two views
    // side by side never both claim the position on their shared border.
    return *rx >= port.viewX && *rx < port.viewX + port.viewWidth && *ry >= port.viewY &&
           *ry < port.viewY + port.viewHeight;
}

}  // namespace

WindowRect WindowMapping_OutputRect(const WindowMapping& mapping)
{
    const int w = mapping.clientWidth;
    const int h = mapping.clientHeight;
    WindowRect rect = {0, 0, w, h};
    // The size tests also keep the aspect calculation below from dividing by 0.
    if (!mapping.keepAspect || !mapping.surfaceUsed || mapping.surfaceWidth <= 0 || mapping.surfaceHeight <= 0)
        return rect;
    const float aspect = static_cast<float>(mapping.surfaceWidth) / static_cast<float>(mapping.surfaceHeight);
    // The client area is taller than the image, so the bars go above and below. A 400x200 surface
    // in a 1000x800 client area gets a height of 500, with top 150 and bottom 650.
    if (static_cast<float>(h) > static_cast<float>(w) / aspect) {
        const float height = static_cast<float>(w) * static_cast<float>(mapping.surfaceHeight) /
                             static_cast<float>(mapping.surfaceWidth);
        rect.top = static_cast<int>((static_cast<float>(h) - height) / 2.0f);
        rect.bottom = rect.top + static_cast<int>(height);
    } else {
        // Bars left and right: a 200x200 surface in a 1000x400 client area gets a width of 400,
        // from 300 to 700. When the aspects match, the width is the full one and there are no
        // bars.
        const float width = static_cast<float>(h) * aspect;
        rect.left = static_cast<int>((static_cast<float>(w) - width) / 2.0f);
        rect.right = rect.left + static_cast<int>(width);
    }
    return rect;
}

bool WindowMapping_WindowToRoomForView(const WindowMapping& mapping, int view, int wx, int wy, int* rx, int* ry)
{
    if (!Usable(mapping, view))
        return false;
    const WindowViewport& port = mapping.viewports[view];
    const WindowRect out = WindowMapping_OutputRect(mapping);
    // Measured as the client size less two equal bars, which can differ by a pixel from right
    // minus left. In a client height of 801 with an image height of 500, the bar is 150 and this
    // gives 501.
    const double outWidth = mapping.clientWidth - 2 * out.left;
    const double outHeight = mapping.clientHeight - 2 * out.top;
    if (outWidth <= 0.0 || outHeight <= 0.0 || mapping.viewScaleX == 0.0f || mapping.viewScaleY == 0.0f)
        return false;
    // In double throughout: a window position far outside the window (a
    // played-back one) times the surface size does not fit an int.
    const double px =
        std::trunc(mapping.surfaceWidth / outWidth / mapping.viewScaleX * (static_cast<double>(wx) - out.left)) -
        port.portX;
    // With top 150, an output height of 500, a surface height of 200 and a scale of 1, window y
    // 400 gives surface y 100, and a port at 20 makes that 80. Truncating before the port is
    // subtracted gives whole port pixels. A position in the upper bar comes out negative and is
    // still mapped.
    const double py =
        std::trunc((static_cast<double>(wy) - out.top) * mapping.surfaceHeight / outHeight / mapping.viewScaleY) -
        port.portY;
    if (mapping.version2) {
        float viewProjection[16];
        float inverse[16];
        if (mapping.camera == nullptr || !mapping.camera(port.cameraId, viewProjection, inverse))
            return false;
        // Port pixels become the -1 to 1 range the inverse matrix expects: pixel 160 of a 640-wide
        // port gives -0.5. The y axis is not flipped here, and WindowMapping_RoomToWindow follows
        // the same convention.
        const double nx = px / port.portWidth * 2.0 - 1.0;
        const double ny = py / port.portHeight * 2.0 - 1.0;
        double x = 0.0;
        double y = 0.0;
        if (!Transform(inverse, nx, ny, &x, &y))
            return false;
        *rx = TruncSnapped(x);
        *ry = TruncSnapped(y);
        return true;
    }
    // Scales port pixels to room units: pixel 100 of a 640-wide port showing 320 room units is 50
    // units into the view.
    const double dx = px * port.viewWidth / port.portWidth;
    const double dy = py * port.viewHeight / port.portHeight;
    if (std::fabs(port.angle) < 0.0001f) {
        *rx = Nearest(port.viewX + dx);
        *ry = Nearest(port.viewY + dy);
        return true;
    }
    // The turn is about the centre of the view. With a 100x100 view at 0, 0 and an angle of 90,
    // the offset 100, 50 gives cosine 0 and sine -1, and so the room position 50, 100.
    const double theta = -port.angle * PI_DECIMAL / 180.0;
    const double hw = port.viewWidth / 2.0;
    const double hh = port.viewHeight / 2.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    *rx = Nearest(port.viewX + hw + c * (dx - hw) + s * (dy - hh));
    *ry = Nearest(port.viewY + hh - s * (dx - hw) + c * (dy - hh));
    return true;
}

void WindowMapping_RoomToWindow(const WindowMapping& mapping, int view, double rx, double ry, int* wx, int* wy)
{
    *wx = Nearest(rx);
    *wy = Nearest(ry);
    // The outputs already hold the rounded inputs, so each early return from here on, including a
    // missing camera, leaves those as the answer.
    if (!Usable(mapping, view))
        return;
    const WindowViewport& port = mapping.viewports[view];
    if (mapping.version2) {
        float viewProjection[16];
        float inverse[16];
        double x = 0.0;
        double y = 0.0;
        // The camera call must come first, as it fills the matrix that Transform reads. The result
        // runs from -1 to 1 and is scaled back to the port below: -0.5 on a 640-wide port gives
        // pixel 160.
        if (mapping.camera == nullptr || !mapping.camera(port.cameraId, viewProjection, inverse) ||
            !Transform(viewProjection, rx, ry, &x, &y))
            return;
        *wx = TruncSnapped((x * 0.5 + 0.5) * port.portWidth + port.portX);
        *wy = TruncSnapped((y * 0.5 + 0.5) * port.portHeight + port.portY);
        return;
    }
    // In this direction the view size is the divisor, so it needs a test of its own.
    if (port.viewWidth == 0.0f || port.viewHeight == 0.0f)
        return;
    double dx = (rx - port.viewX) * port.portWidth / port.viewWidth;
    double dy = (ry - port.viewY) * port.portHeight / port.viewHeight;
    if (std::fabs(port.angle) >= 0.01f) {
        // The opposite turn of the window-to-room mapping, about the port's
        // centre.
        const double theta = port.angle * PI_DECIMAL / 180.0;
        // Undoes the example of the other direction: room position 50, 100 in a 100x100 view and
        // port at 0, 0 with an angle of 90 gives 100, 50 again.
        const double cx = port.portWidth / 2.0;
        const double cy = port.portHeight / 2.0;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        const double ex = dx - cx;
        const double ey = dy - cy;
        dx = cx + c * ex + s * ey;
        dy = cy - s * ex + c * ey;
    }
    *wx = Nearest(dx + port.portX);
    *wy = Nearest(dy + port.portY);
}

int WindowMapping_FindViewAt(const WindowMapping& mapping, int wx, int wy)
{
    if (!mapping.hasRoom)
        return -1;
    for (int view = WINDOW_VIEWPORT_COUNT - 1; view >= 0; --view) {
        // Scratch values, because Contains may write to them even for a view that does not hold
        // the position.
        int rx = 0;
        int ry = 0;
        if (WindowMappingCandidate(mapping, view) && Contains(mapping, view, wx, wy, &rx, &ry))
            return view;
    }
    return -1;
}

void WindowMapping_WindowToRoom(const WindowMapping& mapping, int wx, int wy, int* rx, int* ry)
{
    const WindowRect out = WindowMapping_OutputRect(mapping);
    if (mapping.hasRoom) {
        // The loop runs downwards, so when no view holds the position this ends as the
        // lowest-numbered candidate. A position in a letterbox bar is then mapped beyond that
        // view's edge.
        int lastTried = -1;
        for (int view = WINDOW_VIEWPORT_COUNT - 1; view >= 0; --view) {
            if (!WindowMappingCandidate(mapping, view))
                continue;
            lastTried = view;
            if (Contains(mapping, view, wx, wy, rx, ry))
                return;
        }
        if (lastTried >= 0 && WindowMapping_WindowToRoomForView(mapping, lastTried, wx, wy, rx, ry))
            return;
        // Reached when there is no candidate view or the last one cannot map the position. Values
        // a failed attempt left in the outputs are overwritten. An offset of 100 in a 500-wide
        // output over a 1000-wide room gives 200.
        const double outWidth = mapping.clientWidth - 2 * out.left;
        const double outHeight = mapping.clientHeight - 2 * out.top;
        if (outWidth > 0.0 && outHeight > 0.0) {
            *rx = Trunc((static_cast<double>(wx) - out.left) * mapping.roomWidth / outWidth);
            *ry = Trunc((static_cast<double>(wy) - out.top) * mapping.roomHeight / outHeight);
            return;
        }
    }
    *rx = Trunc(static_cast<double>(wx) - out.left);
    *ry = Trunc(static_cast<double>(wy) - out.top);
}

void Window_GatherMapping(WindowMapping* mapping)
{
    *mapping = {};
    mapping->clientWidth = MainWindow.clientWidth;
    mapping->clientHeight = MainWindow.clientHeight;
    // The size stored in MainWindow can lag behind the real one, since a size message only notes
    // the new size; the live size replaces it while there is a window.
    if (MainWindow.handle != nullptr)
        HostWindow_GetClientSize(MainWindow.handle, &mapping->clientWidth, &mapping->clientHeight);
    // Without the application surface the room is drawn straight to the
    // window, which then stands for the surface.
    mapping->keepAspect = Render_GetKeepAspect();
    mapping->surfaceUsed = g_AppSurfaceState.enabled && g_AppSurface.width > 0 && g_AppSurface.height > 0;
    mapping->surfaceWidth = mapping->surfaceUsed ? g_AppSurface.width : mapping->clientWidth;
    mapping->surfaceHeight = mapping->surfaceUsed ? g_AppSurface.height : mapping->clientHeight;
    Render_GetViewScales(&mapping->viewScaleX, &mapping->viewScaleY);
    mapping->version2 = g_IsVersion2Runtime;
    // Points at the first of the live records and copies nothing, so a mapping kept for later
    // would see the views of later frames.
    mapping->viewports = WindowViewport_Get(0);
    mapping->camera = CameraMatrices;
    mapping->hasRoom = Run_Room != nullptr;
    // The room size stays 0 and every view flag stays false from the reset at the top, so no view
    // is a candidate.
    if (Run_Room == nullptr)
        return;
    mapping->roomWidth = Run_Room->width;
    mapping->roomHeight = Run_Room->height;
    // Views past the room's own slots keep their false flags. A view surface of -1 means the view
    // is drawn to the screen.
    for (int view = 0; view < ROOM_VIEW_SLOTS && view < WINDOW_VIEWPORT_COUNT; ++view) {
        mapping->viewVisible[view] = Run_Room->viewsEnabled && Run_Room->views[view].visible;
        mapping->viewOnScreen[view] = Run_Room->views[view].surface == -1;
    }
}

WindowRect Window_GetOutputRect()
{
    WindowMapping mapping;
    Window_GatherMapping(&mapping);
    return WindowMapping_OutputRect(mapping);
}

bool Window_WindowToRoomForView(int view, int wx, int wy, int* rx, int* ry)
{
    WindowMapping mapping;
    Window_GatherMapping(&mapping);
    return WindowMapping_WindowToRoomForView(mapping, view, wx, wy, rx, ry);
}

void Window_RoomToWindow(int view, double rx, double ry, int* wx, int* wy)
{
    WindowMapping mapping;
    Window_GatherMapping(&mapping);
    WindowMapping_RoomToWindow(mapping, view, rx, ry, wx, wy);
}

int Window_FindViewAt(int wx, int wy)
{
    WindowMapping mapping;
    Window_GatherMapping(&mapping);
    return WindowMapping_FindViewAt(mapping, wx, wy);
}

void Window_WindowToRoom(int wx, int wy, int* rx, int* ry)
{
    WindowMapping mapping;
    Window_GatherMapping(&mapping);
    WindowMapping_WindowToRoom(mapping, wx, wy, rx, ry);
}

int Window_GetMouseRoomX(int device)
{
    // Rejects a bad device number before it reaches the input layer.
    if (device < 0 || device >= IO_MOUSE_DEVICES)
        return 0;
    if (Run_Room == nullptr)
        return IO_GetRawMouseX(device);
    int rx = 0;
    int ry = 0;
    // Both coordinates go in even though one comes back: through a turned view, room x depends on
    // window y as well.
    Window_WindowToRoom(IO_GetRawMouseX(device), IO_GetRawMouseY(device), &rx, &ry);
    return rx;
}

int Window_GetMouseRoomY(int device)
{
    if (device < 0 || device >= IO_MOUSE_DEVICES)
        return 0;
    if (Run_Room == nullptr)
        return IO_GetRawMouseY(device);
    int rx = 0;
    int ry = 0;
    Window_WindowToRoom(IO_GetRawMouseX(device), IO_GetRawMouseY(device), &rx, &ry);
    return ry;
}

int Window_GetViewMouseX(int view)
{
    int rx = IO_GetRawMouseX(0);
    int ry = IO_GetRawMouseY(0);
    // The raw position is passed by value and its variables also take the result, so a view that
    // maps nothing leaves the raw position to be returned.
    Window_WindowToRoomForView(view, rx, ry, &rx, &ry);
    return rx;
}

int Window_GetViewMouseY(int view)
{
    int rx = IO_GetRawMouseX(0);
    int ry = IO_GetRawMouseY(0);
    Window_WindowToRoomForView(view, rx, ry, &rx, &ry);
    return ry;
}
