// Between window positions and room positions, through the views drawn in
// the last frame.
//
// The room drawing fills one viewport record per view it draws each frame
// (WindowViewport_Set) and clears the others. A window position first loses
// the letterbox of the output rectangle (the game image inside the client
// area when the application surface keeps its aspect), is scaled to
// application-surface pixels and taken relative to the view's port; then the
// view's camera (version-2 runtime) or its room rectangle and angle
// (legacy) give the room position.
//
// The WindowMapping_* functions work on a WindowMapping that holds every
// input (client size, surface, views, room), so they can be used and tested
// on any state; the Window_* functions gather the live state and call them.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int WINDOW_VIEWPORT_COUNT = 32;

struct WindowViewport {
    bool active;
    float viewX;
    float viewY;
    float viewWidth;
    float viewHeight;
    int32_t portX;
    int32_t portY;
    int32_t portWidth;
    int32_t portHeight;
    float angle;
    int32_t cameraId;
};

// For views up to 31: stores the values and marks the record active.
void WindowViewport_Set(int view, const WindowViewport& values);
void WindowViewport_Clear(int view);
// Every record inactive, and the application surface switched on (start of
// a pass).
void WindowViewport_InitAll();
// The record of a view, null outside 0..31.
const WindowViewport* WindowViewport_Get(int view);
int WindowViewport_ActiveCount();

// A camera's view-projection matrix and its inverse (4x4, row by row, for
// row vectors), rebuilt first when out of date; false when there is no
// camera of that id. Results that come out within a thousandth of a whole
// number count as it, so the matrices' single precision never costs a
// pixel.
using WindowCameraQuery = bool (*)(int32_t cameraId, float viewProjection[16], float inverse[16]);

struct WindowMapping {
    int clientWidth;
    int clientHeight;
    // The application surface: whether it is drawn with its aspect kept,
    // whether it is used at all, its size, and the drawing layer's view
    // scales.
    bool keepAspect;
    bool surfaceUsed;
    int surfaceWidth;
    int surfaceHeight;
    float viewScaleX;
    float viewScaleY;
    bool version2;
    bool hasRoom;
    int roomWidth;
    int roomHeight;
    // WINDOW_VIEWPORT_COUNT records.
    const WindowViewport* viewports;
    // Per view: visible, and drawn to the screen rather than a surface.
    bool viewVisible[WINDOW_VIEWPORT_COUNT];
    bool viewOnScreen[WINDOW_VIEWPORT_COUNT];
    WindowCameraQuery camera;
};

struct WindowRect {
    int left;
    int top;
    int right;
    int bottom;
};

// The game image inside the client area: the whole area unless the
// application surface is used with its aspect kept; then the surface's
// aspect, centred, with bars above and below or left and right.
WindowRect WindowMapping_OutputRect(const WindowMapping& mapping);
// The room position of a window position through one view; false (outputs
// untouched) when the view has no active record, its port is empty or the
// output rectangle is.
bool WindowMapping_WindowToRoomForView(const WindowMapping& mapping, int view, int wx, int wy, int* rx, int* ry);
// The port position of a room position through one view (the inputs
// rounded when the view has no active record or an empty port).
void WindowMapping_RoomToWindow(const WindowMapping& mapping, int view, double rx, double ry, int* wx, int* wy);
// The highest visible on-screen view whose port (version 2) or room
// rectangle (legacy) holds the position; -1 when none does or there is no
// room.
int WindowMapping_FindViewAt(const WindowMapping& mapping, int wx, int wy);
// The room position of a window position: through the highest view that
// holds it (or the last one tried), else scaled over the whole room, else
// (no room) the position within the output rectangle.
void WindowMapping_WindowToRoom(const WindowMapping& mapping, int wx, int wy, int* rx, int* ry);

// The live state: the window, the application surface and view scales of
// frame drawing, the views drawn last, and the cameras.
void Window_GatherMapping(WindowMapping* mapping);
WindowRect Window_GetOutputRect();
bool Window_WindowToRoomForView(int view, int wx, int wy, int* rx, int* ry);
void Window_RoomToWindow(int view, double rx, double ry, int* wx, int* wy);
int Window_FindViewAt(int wx, int wy);
void Window_WindowToRoom(int wx, int wy, int* rx, int* ry);
// A mouse device's room position (mouse_x, device_mouse_x ...): 0 for
// devices outside 0..9, the raw window position without a current room.
int Window_GetMouseRoomX(int device);
int Window_GetMouseRoomY(int device);
// Device 0 through one view (the raw position when the view maps nothing).
int Window_GetViewMouseX(int view);
int Window_GetViewMouseY(int view);
