// Drawing one frame of the running room: the application surface (the
// off-screen surface the room is drawn into), the pre-draw pass, each
// visible view (or the whole room) through Render_DrawTheRoom, the
// post-draw pass, the application surface copied onto the frame
// (letterboxed when the aspect is kept), then the GUI passes with the GUI
// projection and the cursor sprite at the mouse.
//
// The draw events run in this order each frame: pre-draw (8, 76); per view
// draw begin (8, 72), draw (8, 0) by depth, draw end (8, 73); post-draw
// (8, 77); draw GUI begin (8, 74), draw GUI (8, 64), draw GUI end (8, 75).
//
// Rooms with layers draw layer by layer (RenderLayers.h), others in the
// legacy order (backgrounds, instances by depth, foregrounds); views of
// version-2 games project through their cameras (RenderCamera.h), others with
// the legacy projection. What the window layer above knows (its colour, the
// size it is asked for, where each view lies in it) comes through the
// drawing layer's services (DrawServices.h).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "render/GraphicsView.h"
#include "render/Matrix.h"

class CInstance;

// The application surface's switches and its size across frames.
struct AppSurfaceState {
    bool enabled = true;
    bool drawEnabled = true;
    bool inUse = true;
    int32_t savedWidth = -1;
    int32_t savedHeight = -1;
    bool resizePending = false;
    int32_t pendingWidth = 0;
    int32_t pendingHeight = 0;
};
extern AppSurfaceState g_AppSurfaceState;

// The drawing layer's start for a game run: the application surface (its
// size and switches), the GUI size, the cursor's frame, the kept aspect and
// every drawing setting a game can change (text font, alignment, colour and
// alpha, circle precision, the drawing switches) go back to how a new
// process has them. The surfaces themselves went with the last run's
// graphics.
void Render_Start();

// application_surface_enable: copies the size aside when turned off.
void Render_SetAppSurfaceEnabled(bool on);
// surface_resize of the application surface: carried out at the start of
// the next frame's drawing.
void Render_RequestAppSurfaceResize(int32_t width, int32_t height);

// The display options read at display start.
void Render_SetKeepAspect(bool keep);
bool Render_GetKeepAspect();

// Maps window pixels (from the top-left corner) to GUI coordinates, as the
// last GUI view made it from the GUI settings (GuiSettings.h).
Matrix Render_GetGUIInverse();

// Where a sw x sh surface lands in a w x h area: all of it, or with keep
// the largest centred part with the surface's aspect.
struct AppSurfacePlacement {
    float left, top, right, bottom;
};
AppSurfacePlacement Render_AppSurfacePlacement(int32_t surfaceWidth, int32_t surfaceHeight, int32_t width,
                                               int32_t height, bool keep);

// One frame (the game step's drawing phase).
void Render_DrawRoom();

// Whether the instance's object has that event.
bool Render_HasEvent(const CInstance* instance, int32_t type, int32_t subtype);
// One instance: its draw event when its object has one, else its sprite.
void Render_DrawInstance(CInstance* instance);
// The room once through the current view: clear, draw begin, the room's
// contents, draw end.
void Render_DrawTheRoom(const IntRect& rect);
// Copies a surface onto the current target at (x, y, w, h), letterboxed
// with keep; plain draws with culling, depth, lighting, fog, blending,
// alpha test and stencil off.
void Render_DrawAppSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keep,
                           bool filtering, bool plain);
// Views that follow an instance move; the window learns where views lie;
// the view scales follow the ports.
void Render_UpdateViews();
// The back buffer sized for the current room: the union of its visible
// view ports (at least 8 x 8) or, without views, the room's size, capped at
// the desktop size; nothing changes when that is the window's requested
// size. Room start and the loading of a saved game call it.
void Render_ResizeForViews();
// The view scales: application-surface pixels per port pixel (the window's
// mouse mapping divides by them).
void Render_GetViewScales(float* x, float* y);

// The GUI projection over the whole back buffer and the GUI view; the
// drawing-GUI flag is on while the GUI events run.
void Render_SetGUIProjection();
void Render_ApplyGUIView();
bool Render_IsDrawingGUI();
