// Drawing one frame of the running room (see RenderFrame.h).
#include "draw/RenderFrame.h"

#include <algorithm>
#include <cmath>

#include "data/Background.h"
#include "data/Header.h"
#include "data/BackgroundTable.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "draw/RenderCamera.h"
#include "draw/DrawServices.h"
#include "draw/GuiSettings.h"
#include "draw/RenderLayers.h"
#include "draw/DrawPrimitives.h"
#include "draw/ShapeFunctions.h"
#include "draw/Surface.h"
#include "draw/Text.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "instance/RoomVariables.h"
#include "particle/ParticleSystemDraw.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsClear.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/VertexBuilder.h"
#include "room/Room.h"
#include "vm/GameObject.h"
#include "vm/MainLoop.h"
#include "vm/RuntimeError.h"
#include "vm/Profiler.h"

// Draws a frame and keeps the state this needs: the application surface, the port scales and the
// GUI transform. Render_DrawRoom sets the order: surface upkeep, pre-draw events, the room whole
// or through its views, post-draw events, the surface stretched onto the back buffer, the GUI
// events, the cursor. Render_UpdateViews has to run before the views are drawn, because it moves
// them and derives the port scales DrawView multiplies by. Requests to switch or resize the
// surface wait in g_AppSurfaceState until a later frame's upkeep applies them.
AppSurfaceState g_AppSurfaceState;

// False for an instance without an object, so callers need not test m_object themselves.
bool Render_HasEvent(const CInstance* instance, int32_t type, int32_t subtype)
{
    return instance->m_object != nullptr && instance->m_object->GetEventAny(type, subtype) != nullptr;
}

// A draw event replaces the default sprite drawing altogether. An instance with neither the event
// nor an existing sprite draws nothing.
void Render_DrawInstance(CInstance* instance)
{
    if (Render_HasEvent(instance, EV_DRAW, EV_DRAW_NORMAL)) {
        // Sprite drawing in the event draws a skeleton sprite with this
        // instance's skeleton.
        DrawnInstance = instance;
        PerformInstanceEvent(instance, instance, EV_DRAW, EV_DRAW_NORMAL);
        DrawnInstance = nullptr;
        return;
    }
    CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
    if (sprite == nullptr)
        return;
    if ((instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW) != 0)
        sprite->DrawInstanceSimple(instance);
    else
        sprite->DrawInstance(instance);
}

namespace {

// Whether the application surface keeps its proportions when it is stretched onto the back buffer.
bool s_keepAspect = false;
// True while the three GUI draw events run; already false again when the cursor is drawn.
bool s_drawingGUI = false;
// The frame of the cursor sprite, one further each frame drawn.
int32_t s_cursorImage = 0;

// Maps window pixels to GUI coordinates; made with the GUI view.
Matrix s_guiInverse = Matrix_Identity();
// Multiply view ports to map port coordinates onto the application surface.
float s_scaleX = 1.0f;
float s_scaleY = 1.0f;

bool Version2()
{
    return g_IsVersion2Runtime;
}

uint32_t WindowColour()
{
    return g_DrawServices.windowColour();
}

// The cull rectangle is marked dirty along with the change, so that culling does not go on with
// the previous rectangle.
void SetVisible(const IntRect& rect)
{
    Graphics_SetVisibleRect(rect);
    Graphics_MarkCullRectDirty();
}

// The projection of a view rectangle: the default camera in version-2
// games when there is one, else the legacy projection.
void ProjectDefault(float x, float y, float width, float height, float angle)
{
    if (Version2() && Render_SetDefaultCameraView(x, y, width, height, angle))
        return;
    Graphics_SetDefaultProjection(x, y, width, height, angle);
}

bool Drawable(const CInstance* instance)
{
    return (instance->m_instanceFlags & INSTANCE_VISIBLE) != 0 && instance->IsActive();
}

// The walk of a draw event over the instances: layer by layer in rooms with
// layers, else over the room's instances from the greatest depth to the
// least (the list holds them in ascending depth, so from its end). With clearFirst
// the target is cleared with the window colour just before the first event
// performed; *cleared tells whether it was.
void RunDrawEvent(const IntRect& rect, int32_t type, int32_t subtype, bool clearFirst, bool* cleared)
{
    *cleared = false;
    // True means the walk by layers has handled the event, so the walk by instances must not
    // perform it a second time.
    if (Render_RunDrawEventDepthOrder(rect, type, subtype, clearFirst, cleared))
        return;
    SetVisible(rect);
    if (Run_Room == nullptr)
        return;
    for (CInstance* instance = Run_Room->ActiveList().last; instance != nullptr;) {
        // Taken before the event runs, because the event may change the list's links.
        CInstance* next = instance->m_prevInRoom;
        if (Drawable(instance) && Render_HasEvent(instance, type, subtype)) {
            // The clear waits for an instance that really has the event. When there is none,
            // *cleared stays false and Render_DrawRoom makes up for the clear before its post-draw
            // events.
            if (clearFirst && !*cleared) {
                Draw_Clear(WindowColour());
                *cleared = true;
            }
            PerformInstanceEvent(instance, instance, type, subtype);
        }
        instance = next;
    }
}

// The form for events that never clear the target; what the walk reports about clearing is
// dropped.
void RunDrawEvent(const IntRect& rect, int32_t type, int32_t subtype)
{
    bool cleared = false;
    RunDrawEvent(rect, type, subtype, false, &cleared);
}

// Run_Room must not be null, which Render_DrawTheRoom checks. It calls this twice, before the
// instances for the backgrounds and after them for the foregrounds.
void DrawBackgrounds(const IntRect& rect, bool foreground)
{
    for (const RoomBackground& b : Run_Room->backgrounds) {
        if (!b.visible || b.foreground != foreground)
            continue;
        CBackground* background = Background_Get(b.index);
        if (background == nullptr)
            continue;
        background->DrawTiled(b.x, b.y, b.xscale, b.yscale, b.htiled, b.vtiled, static_cast<float>(rect.left),
                              static_cast<float>(rect.top), static_cast<float>(rect.right - rect.left),
                              static_cast<float>(rect.bottom - rect.top), b.blend, b.alpha);
    }
}

// A legacy tile, when its background exists and its rectangle touches the
// drawn one.
void DrawRoomTile(const IntRect& rect, const RoomTile& tile)
{
    CBackground* background = Background_Get(tile.background);
    if (background == nullptr)
        return;
    // A negative scale puts this edge left of tile.x, so the minimum and maximum below put the
    // edges in order: x 100, width 32 and xscale -1 give 68 to 100.
    const float x1 = tile.x + static_cast<float>(tile.width) * tile.xscale;
    const float y1 = tile.y + static_cast<float>(tile.height) * tile.yscale;
    const float left = std::fmin(tile.x, x1);
    const float right = std::fmax(tile.x, x1);
    const float top = std::fmin(tile.y, y1);
    const float bottom = std::fmax(tile.y, y1);
    // The comparisons are strict, so a tile that only shares an edge with the rectangle is still
    // drawn.
    if (static_cast<float>(rect.right) < left || static_cast<float>(rect.bottom) < top ||
        right < static_cast<float>(rect.left) || bottom < static_cast<float>(rect.top))
        return;
    background->DrawPart(static_cast<float>(tile.left), static_cast<float>(tile.top), static_cast<float>(tile.width),
                         static_cast<float>(tile.height), tile.x, tile.y, tile.xscale, tile.yscale,
                         static_cast<uint32_t>(tile.blend) & 0xFFFFFF, tile.alpha);
}

// The index of the first visible run-time tile from index on; the count
// when there is none. Read afresh each time: a draw event may add or delete
// tiles.
int32_t NextVisibleTile(int32_t index)
{
    const RoomTileTable& tiles = Run_Room->runtimeTiles;
    while (index < tiles.count && tiles.entries[index].visible == 0)
        ++index;
    return index;
}

// The instances (from the end of their list, which holds them in ascending
// depth), the run-time tiles (sorted by depth) and the particle systems
// merged in descending depth, so the least depth is drawn last, on top; at
// equal depth the instance goes first, and the systems at a depth
// go before the first instance below it. Without tiles the depth is set per
// instance only in 3D mode.
void DrawByDepth(const IntRect& rect)
{
    int32_t tile = NextVisibleTile(0);
    const bool setDepth = Run_Room->runtimeTiles.count > 0 || Draw_Get3DMode();
    auto drawTile = [&rect](int32_t index) {
        const RoomTile entry = Run_Room->runtimeTiles.entries[index];
        // Depths over 11000 are drawn at 11000, which keeps them nearer than the 12000
        // Render_DrawTheRoom sets for the backgrounds.
        Draw_SetDepth(std::fmin(entry.depth, 11000.0f));
        DrawRoomTile(rect, entry);
    };
    // The next depth still to be drawn. It only moves downwards during the walk, so each depth is
    // handled once, and PARTICLE_NO_DEPTH marks the end.
    float particles = ParticleSystem_MaxDepth();
    // The systems from the next depth down to (not including) the limit.
    auto drawParticlesAbove = [&particles](float limit) {
        for (; particles > PARTICLE_NO_DEPTH && particles > limit;
             particles = ParticleSystem_NextDepthBelow(particles)) {
            Draw_SetDepth(std::fmin(particles, 11000.0f));
            ParticleSystem_DrawAtDepth(particles);
        }
    };
    // With instances at 100 and 50, a system at 70 and a tile at 50, the order is instance 100,
    // system 70, instance 50, tile 50. The tile fails the strict comparison against the instance
    // at 50 and is left for the loop after the walk.
    for (CInstance* instance = Run_Room->ActiveList().last; instance != nullptr;) {
        CInstance* next = instance->m_prevInRoom;
        if (Drawable(instance)) {
            for (;
                 tile < Run_Room->runtimeTiles.count && Run_Room->runtimeTiles.entries[tile].depth > instance->m_depth;
                 tile = NextVisibleTile(tile + 1))
                drawTile(tile);
            drawParticlesAbove(instance->m_depth);
            if (setDepth)
                Draw_SetDepth(std::fmin(instance->m_depth, 11000.0f));
            Render_DrawInstance(instance);
        }
        instance = next;
    }
    // The index is looked up again first, since an event may have hidden or deleted the tile it
    // pointed at. What is left here lies at or below the last drawn instance.
    for (tile = NextVisibleTile(tile); tile < Run_Room->runtimeTiles.count; tile = NextVisibleTile(tile + 1))
        drawTile(tile);
    // With this limit every system depth not drawn yet passes the test.
    drawParticlesAbove(PARTICLE_NO_DEPTH);
}

void DrawView(int32_t index)
{
    const RoomView& view = Run_Room->views[index];
    // Kept here and put back once the room is drawn, so the next view starts from the same port
    // scales whatever the events did.
    const float scaleX = s_scaleX;
    const float scaleY = s_scaleY;
    bool onSurface = false;
    // A view with its own existing surface fills that surface whole, and its port is ignored. If
    // the surface is gone or cannot be made the target, the view falls back to its port.
    if (view.surface != -1 && Surface_Exists(view.surface)) {
        // The vertices batched so far belong to the old target and have to be drawn before it
        // changes.
        VertexBuilder_Flush();
        if (Surface_SetTarget(0, view.surface)) {
            onSurface = true;
            Graphics_SetViewport(0, 0, Surface_GetWidth(view.surface), Surface_GetHeight(view.surface));
        }
    }
    if (!onSurface) {
        // Port coordinates become pixels of the application surface: with a scale of 2, a port at
        // x 160 and 320 wide starts at 320 and is 640 wide.
        Graphics_SetViewport(static_cast<int>(static_cast<float>(view.portX) * s_scaleX),
                             static_cast<int>(static_cast<float>(view.portY) * s_scaleY),
                             static_cast<int>(static_cast<float>(view.portWidth) * s_scaleX),
                             static_cast<int>(static_cast<float>(view.portHeight) * s_scaleY));
    }
    // Also false when the begin script freed the camera; the view then gets the legacy projection
    // and no end script is run.
    const bool camera = Version2() && Render_BeginCameraView(view.camera);
    if (!camera)
        Graphics_SetDefaultProjection(view.x, view.y, view.width, view.height, view.angle);
    Render_DrawTheRoom(Graphics_GetVisibleRegion());
    if (onSurface)
        Surface_ResetTarget();
    s_scaleX = scaleX;
    s_scaleY = scaleY;
    // Runs after the view's own surface has been reset, so the end script does not draw into it.
    if (camera)
        Render_EndCameraView();
}

// The followed instance of a legacy view: an instance id from 100000 up,
// else the first live instance of the object.
CInstance* FollowedInstance(int32_t target)
{
    if (target < 0 || Run_Room == nullptr)
        return nullptr;
    for (CInstance* instance = Run_Room->ActiveList().first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (!instance->IsActive())
            continue;
        if (target >= 100000 ? instance->m_id == target : instance->m_objectIndex == target)
            return instance;
    }
    return nullptr;
}

// Gives one axis of a legacy view's new position: the target is kept a border's width inside the
// view, the view is kept in the room, and the step is then limited to speed. With position 0, size
// 320, border 32, target 300 and a wide room, the wanted position is 300 + 32 - 320 = 12; a speed
// of 4 gives 4.
float FollowAxis(float position, float size, float border, float target, float roomSize, int32_t speed)
{
    float n = position;
    // The two borders meet or overlap, so there is no free middle to move in and the target is
    // centred instead.
    if (size <= 2.0f * border)
        n = target - size * 0.5f;
    else if (position > target - border)
        n = target - border;
    else if (target + border > position + size)
        n = target + border - size;
    // The lower limit comes first, so the upper one wins when the room is smaller than the view: a
    // room of 200 and a size of 320 give -120, which lines up the far edges.
    n = std::fmax(0.0f, n);
    if (n + size > roomSize)
        n = roomSize - size;
    // A negative speed means no limit, so the view jumps to its place. A speed of 0 holds it where
    // it is.
    if (speed >= 0) {
        const float s = static_cast<float>(speed);
        if (position > n && position - n > s)
            n = position - s;
        if (n > position && n - position > s)
            n = position + s;
    }
    return n;
}

// The view matrix takes GUI coordinates to the centred space of the GUI projection, and the
// inverse takes window pixels back to GUI coordinates. Both are built from the same scale and
// offset, so they must be made together.
struct GUITransform {
    Matrix view;
    Matrix inverse;
    float sx, sy, ox, oy;
};

GUITransform ComputeGUITransform()
{
    int bbw = 0;
    int bbh = 0;
    Graphics_GetBackbufferSize(&bbw, &bbh);
    const bool surface = g_AppSurfaceState.inUse && Surface_Exists(g_AppSurface.id);
    const GUISettings& gui = g_GUISettings;
    // A GUI size set by the game comes first, then the application surface's size when it is in
    // use, then the back buffer's.
    const float gw = static_cast<float>(gui.width >= 0 ? gui.width : surface ? g_AppSurface.width : bbw);
    const float gh = static_cast<float>(gui.height >= 0 ? gui.height : surface ? g_AppSurface.height : bbh);
    const AppSurfacePlacement out =
        surface ? Render_AppSurfacePlacement(g_AppSurface.width, g_AppSurface.height, bbw, bbh, s_keepAspect)
                : AppSurfacePlacement{0.0f, 0.0f, static_cast<float>(bbw), static_cast<float>(bbh)};
    GUITransform t;
    if (gui.maximise) {
        // The projection's origin is the middle of the back buffer, so minus half its size puts
        // GUI position 0 at the left edge. The game's offsets are added to that only when they
        // have been set.
        t.ox = -std::floor(static_cast<float>(bbw) * 0.5f);
        t.oy = -std::floor(static_cast<float>(bbh) * 0.5f);
        if (gui.offsetX != GUI_NO_OFFSET)
            t.ox += gui.offsetX;
        if (gui.offsetY != GUI_NO_OFFSET)
            t.oy += gui.offsetY;
        t.sx = gui.scaleX;
        t.sy = gui.scaleY;
    } else {
        // A GUI 320 wide shown over 960 pixels gets a scale of 3. An empty GUI size gets 1 instead
        // of a division by zero.
        t.sx = gw > 0.0f ? (out.right - out.left) / gw : 1.0f;
        t.sy = gh > 0.0f ? (out.bottom - out.top) / gh : 1.0f;
        // Half the placed image, not half the back buffer, so the GUI starts where the image does:
        // an image 800 wide in a back buffer of 1000 gives -400, which is pixel 100, beside the
        // empty bar.
        t.ox = -std::floor((out.right - out.left) * 0.5f);
        t.oy = -std::floor((out.bottom - out.top) * 0.5f);
    }
    t.view = Matrix_Identity();
    t.view.m[0] = t.sx;
    t.view.m[5] = t.sy;
    t.view.m[12] = t.ox;
    t.view.m[13] = t.oy;
    // Moves depth 0 to 1, the near distance Render_SetGUIProjection gives its projection.
    t.view.m[14] = 1.0f;
    // The inverse takes window pixels: the window shows the back buffer
    // stretched over it, so a window position is first scaled to the back
    // buffer's pixels.
    float windowX = 1.0f;
    float windowY = 1.0f;
    Display_GetWindowToBackBufferScale(&windowX, &windowY);
    t.inverse = Matrix_Identity();
    // Solves the view for the GUI position: (pixel * windowX - bbw / 2 - ox) / sx. With bbw 960,
    // ox -480, sx 3 and windowX 1, window pixel 300 becomes GUI position 100.
    t.inverse.m[0] = windowX / t.sx;
    t.inverse.m[5] = windowY / t.sy;
    t.inverse.m[12] = -(static_cast<float>(bbw) * 0.5f + t.ox) / t.sx;
    t.inverse.m[13] = -(static_cast<float>(bbh) * 0.5f + t.oy) / t.sy;
    t.inverse.m[14] = -1.0f;
    return t;
}

// Brings the application surface in line with what was asked for since the last frame. It must run
// before anything is drawn, because the rest of the frame relies on the size, the id and the inUse
// flag it leaves behind.
void AppSurfaceHousekeeping(int bbw, int bbh)
{
    AppSurfaceState& app = g_AppSurfaceState;
    // Until a surface has been made the size is the window's from the
    // data file's header.
    if (g_AppSurface.width <= 0 || g_AppSurface.height <= 0) {
        g_AppSurface.width = Header.windowWidth;
        g_AppSurface.height = Header.windowHeight;
    }
    if (app.enabled) {
        // The surface was off until now, and g_AppSurface held the back buffer's size meanwhile,
        // so the size saved when it was switched off is brought back first.
        if (!app.inUse && app.savedWidth > 0 && app.savedHeight > 0) {
            g_AppSurface.width = app.savedWidth;
            g_AppSurface.height = app.savedHeight;
        }
        // Also makes a new surface, with the recorded size, when the old one no longer exists.
        if (g_AppSurface.id < 0 || !Surface_Exists(g_AppSurface.id)) {
            const int32_t width = g_AppSurface.width;
            const int32_t height = g_AppSurface.height;
            const int32_t id = Surface_Create(width, height, -1);
            g_AppSurface.id = id;
            g_AppSurface.width = width;
            g_AppSurface.height = height;
            g_DrawServices.setRequestedSize(width, height);
        }
        // Comes after the creation, so there is a surface to resize. A request made while the
        // surface is off stays pending until it is on again.
        if (app.resizePending) {
            app.resizePending = false;
            Surface_Resize(g_AppSurface.id, app.pendingWidth, app.pendingHeight);
            g_AppSurface.width = app.pendingWidth;
            g_AppSurface.height = app.pendingHeight;
        }
    } else {
        // While the surface is off the recorded size follows the back buffer, so code that reads
        // it still gets the size being drawn to.
        g_AppSurface.width = bbw;
        g_AppSurface.height = bbh;
        if (Surface_Exists(g_AppSurface.id))
            Surface_Free(g_AppSurface.id, true);
        g_AppSurface.id = SURFACE_NONE_ID;
    }
    // The one place during frames where the switch takes effect, so turning the surface on or off
    // in an event leaves the current frame's target alone.
    app.inUse = app.enabled;
}

// The cursor sprite at the mouse, never culled.
void DrawCursor(int bbw, int bbh)
{
    CSprite* sprite = Sprite_Get(CursorSprite);
    // Counted before the sprite is checked, so the frame number goes on rising while no cursor
    // sprite is set.
    const int32_t frame = s_cursorImage++;
    if (sprite == nullptr)
        return;
    // Only the view is replaced; the projection is the one left by the GUI pass. The offsets put
    // back-buffer pixel (0, 0) at the top left corner.
    Matrix view = Matrix_Identity();
    view.m[12] = -static_cast<float>(bbw) * 0.5f;
    view.m[13] = -static_cast<float>(bbh) * 0.5f;
    view.m[14] = 16000.0f;
    Graphics_SetMatrix(MATRIX_VIEW, view);
    // The mouse is in window pixels; the back buffer is stretched over the
    // window.
    float windowX = 1.0f;
    float windowY = 1.0f;
    Display_GetWindowToBackBufferScale(&windowX, &windowY);
    // The visible rectangle still holds GUI coordinates while the cursor is placed in back-buffer
    // pixels, so culling against it could drop a cursor that is on screen. The old switch is put
    // back afterwards.
    const bool orthographic = g_SpriteCullingOff;
    g_SpriteCullingOff = true;
    sprite->DrawExt(static_cast<float>(frame), static_cast<float>(g_DrawServices.mouseX()) * windowX,
                    static_cast<float>(g_DrawServices.mouseY()) * windowY, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    g_SpriteCullingOff = orthographic;
}

}  // namespace

// Returns the drawing state to its defaults for a new start. Only the records of the application
// surface are reset; no surface is freed here.
void Render_Start()
{
    g_AppSurface = AppSurfaceSize();
    g_AppSurfaceState = AppSurfaceState();
    g_GUISettings = GUISettings();
    SkeletonSprite_SetBlendModes(false);
    s_keepAspect = false;
    s_drawingGUI = false;
    s_cursorImage = 0;
    s_guiInverse = Matrix_Identity();
    s_scaleX = 1.0f;
    s_scaleY = 1.0f;
    Text_ResetState();
    Draw_ResetCirclePrecision();
}

void Render_SetAppSurfaceEnabled(bool on)
{
    // Saved only while the surface is enabled: once it is off, upkeep overwrites g_AppSurface with
    // the back buffer's size, and a second call to switch it off must not save that.
    if (g_AppSurfaceState.enabled) {
        g_AppSurfaceState.savedWidth = g_AppSurface.width;
        g_AppSurfaceState.savedHeight = g_AppSurface.height;
    }
    g_AppSurfaceState.enabled = on;
}

// Only notes the size. Of several requests made before the next upkeep, the last one counts.
void Render_RequestAppSurfaceResize(int32_t width, int32_t height)
{
    g_AppSurfaceState.resizePending = true;
    g_AppSurfaceState.pendingWidth = width;
    g_AppSurfaceState.pendingHeight = height;
}

void Render_SetKeepAspect(bool keep)
{
    s_keepAspect = keep;
}

bool Render_GetKeepAspect()
{
    return s_keepAspect;
}

// Gives the rectangle the surface covers in an area of width x height: the whole area, or with
// keep the largest centred rectangle of the surface's proportions.
AppSurfacePlacement Render_AppSurfacePlacement(int32_t surfaceWidth, int32_t surfaceHeight, int32_t width,
                                               int32_t height, bool keep)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    AppSurfacePlacement p{0.0f, 0.0f, w, h};
    // An empty surface has no proportions, and going on would divide by zero.
    if (!keep || surfaceWidth <= 0 || surfaceHeight <= 0)
        return p;
    const float sw = static_cast<float>(surfaceWidth);
    const float sh = static_cast<float>(surfaceHeight);
    const float r = sw / sh;
    // The area is too tall, so the bars go above and below: 320 x 240 in 640 x 600 is 480 high and
    // runs from 60 to 540.
    if (h > w / r) {
        const float imageHeight = w * sh / sw;
        p.top = (h - imageHeight) * 0.5f;
        p.bottom = p.top + imageHeight;
    } else if (w / r > h) {
        // The area is too wide, so the bars go to the sides: 320 x 240 in 1000 x 600 is 800 wide
        // and runs from 100 to 900.
        const float imageWidth = h * r;
        p.left = (w - imageWidth) * 0.5f;
        p.right = p.left + imageWidth;
    }
    return p;
}

void Render_DrawAppSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keep,
                           bool /*filtering*/, bool plain)
{
    // Vertices batched earlier must be drawn with the states they were made for, before those
    // change below.
    VertexBuilder_Flush();
    if (Surface_GetTexture(g_AppSurface.id) < 0)
        return;
    if (plain) {
        // With these off the surface's pixels replace what is on the frame: no blending by the
        // surface's alpha, and no depth, stencil or alpha test that could reject them.
        static const int kPlainStates[] = {RS_CULLMODE,         RS_ZTESTENABLE,     RS_LIGHTING,     RS_FOGENABLE,
                                           RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_STENCILENABLE};
        for (int index : kPlainStates)
            D3DStateManager::SetRenderState(index, 0);
    }
    const int32_t surfaceWidth = Surface_GetWidth(surface);
    const int32_t surfaceHeight = Surface_GetHeight(surface);
    const AppSurfacePlacement p = Render_AppSurfacePlacement(surfaceWidth, surfaceHeight, width, height, keep);
    // A point-sampled surface squeezed into fewer pixels (the room's views
    // made the back buffer smaller than the surface the game sized to its
    // window) puts the pixels' centres on texel edges, where the two
    // triangles of the quad would round to different texels and keep a
    // one-texel line on one side of the diagonal only. Moved a quarter texel
    // up and left, every pixel takes the texel that starts at its centre, as
    // an exact sampler does.
    const bool pointSampled = !Graphics_GetInterpolation();
    // For 640 texels over 320 pixels the shift is -0.25 * 320 / 640 = -0.125 pixels, a quarter of
    // a texel. At equal size or when enlarging there is none.
    const auto shift = [pointSampled](float texels, float pixels) {
        return pointSampled && texels > pixels && pixels > 0.0f ? -0.25f * pixels / texels : 0.0f;
    };
    const float dx = shift(static_cast<float>(surfaceWidth), p.right - p.left);
    const float dy = shift(static_cast<float>(surfaceHeight), p.bottom - p.top);
    Surface_DrawStretched(surface, static_cast<float>(x) + p.left + dx, static_cast<float>(y) + p.top + dy,
                          p.right - p.left, p.bottom - p.top, 0xFFFFFF, 1.0f);
    // The quad has to go out while the plain states still hold, before GPUState_ForceApply.
    VertexBuilder_Flush();
    if (plain)
        GPUState_ForceApply();
}

void Render_DrawTheRoom(const IntRect& rect)
{
    ProfilePhaseScope mark(PHASE_DRAW_THE_ROOM);
    SetVisible(rect);
    if (Run_Room == nullptr)
        return;
    // The depth is cleared for each call, so one view's depths do not hide parts of the next where
    // their ports overlap.
    uint32_t flags = Draw_Get3DMode() || Version2() ? static_cast<uint32_t>(CLEAR_DEPTH) : 0u;
    uint32_t colour = 0;
    if (Run_Room->showColour) {
        flags |= CLEAR_COLOUR;
        // The room's colour is given full alpha, so the cleared target is opaque.
        colour = Run_Room->colour | 0xFF000000u;
    }
    // With nothing to clear, what was drawn before stays and the room is drawn over it.
    if (flags != 0) {
        VertexBuilder_Flush();
        Graphics_Clear(colour, 1.0f, 0, flags | 6);
    }
    RunDrawEvent(rect, EV_DRAW, EV_DRAW_BEGIN);
    // False means the room was not drawn by layers, and the legacy order follows. The depth steps
    // down from 12000 through the instances to -12000 and -13000, so that foregrounds lie nearer
    // than the instances and the draw-end events nearer still.
    if (!Render_DrawLayerElements(rect)) {
        Draw_SetDepth(12000.0f);
        DrawBackgrounds(rect, false);
        DrawByDepth(rect);
        Draw_SetDepth(-12000.0f);
        DrawBackgrounds(rect, true);
        Draw_SetDepth(-13000.0f);
    }
    RunDrawEvent(rect, EV_DRAW, EV_DRAW_END);
}

void Render_UpdateViews()
{
    if (Run_Room == nullptr)
        return;
    if (!Run_Room->viewsEnabled) {
        // With views off no slot may keep a viewport from an earlier frame. The port scales are
        // left as they are.
        for (int32_t j = 0; j < ROOM_VIEW_SLOTS; ++j) {
            g_DrawServices.clearViewport(j);
        }
        return;
    }
    for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) {
        RoomView& view = Run_Room->views[i];
        if (!view.visible)
            continue;
        if (Version2()) {
            if (view.camera != -1) {
                // ViewCurrent names the view while its camera follows the target and goes back to
                // 0 before the next one.
                ViewCurrent = i;
                Render_FollowCameraTarget(view.camera);
                ViewCurrent = 0;
            }
            continue;
        }
        CInstance* instance = FollowedInstance(view.object);
        if (instance == nullptr)
            continue;
        // The target is rounded down to whole pixels first, so 10.7 is followed as 10.
        const float ix = std::floor(instance->m_x);
        const float iy = std::floor(instance->m_y);
        view.x = FollowAxis(view.x, view.width, static_cast<float>(view.hborder), ix,
                            static_cast<float>(Run_Room->width), view.hspeed);
        view.y = FollowAxis(view.y, view.height, static_cast<float>(view.vborder), iy,
                            static_cast<float>(Run_Room->height), view.vspeed);
    }
    // The bounds start inside out, so the first visible view sets all four. With no visible view,
    // right stays below left and the test after the loop fails.
    float left = 999999.0f, top = 999999.0f, right = -999999.0f, bottom = -999999.0f;
    for (int32_t j = 0; j < ROOM_VIEW_SLOTS; ++j) {
        g_DrawServices.clearViewport(j);
        const RoomView& view = Run_Room->views[j];
        if (!view.visible)
            continue;
        g_DrawServices.setViewport(j, view.portX, view.portY, view.portWidth, view.portHeight, view.x, view.y,
                                   view.width, view.height, view.angle, view.surface, view.camera);
        left = std::fmin(left, static_cast<float>(view.portX));
        top = std::fmin(top, static_cast<float>(view.portY));
        right = std::fmax(right, static_cast<float>(view.portX + view.portWidth));
        bottom = std::fmax(bottom, static_cast<float>(view.portY + view.portHeight));
    }
    // With no visible view the scales keep their values: nothing is drawn
    // through a port.
    if (right > left && bottom > top) {
        // The box around all visible ports is stretched over the application surface: ports
        // spanning 0 to 640 on a surface 1280 wide give a scale of 2.
        s_scaleX = static_cast<float>(g_AppSurface.width) / (right - left);
        s_scaleY = static_cast<float>(g_AppSurface.height) / (bottom - top);
    }
}

// Fits the back buffer to the visible ports, or to the room when views are off, but never larger
// than the desktop.
void Render_ResizeForViews()
{
    if (Run_Room == nullptr)
        return;
    int32_t width = 8;
    int32_t height = 8;
    if (Run_Room->viewsEnabled) {
        for (const RoomView& view : Run_Room->views) {
            if (!view.visible)
                continue;
            // Measured from 0, so free space left of the first port counts too: a port at x 100
            // that is 320 wide needs 420.
            width = std::max(width, view.portX + view.portWidth);
            height = std::max(height, view.portY + view.portHeight);
        }
    } else {
        width = Run_Room->width;
        height = Run_Room->height;
    }
    width = std::min(width, Display_GetDesktopWidth());
    height = std::min(height, Display_GetDesktopHeight());
    int requestedWidth = 0;
    int requestedHeight = 0;
    Display_GetRequestedSize(&requestedWidth, &requestedHeight);
    // The back buffer is not set again when this size has already been requested.
    if (width == requestedWidth && height == requestedHeight)
        return;
    Graphics_SetBackbufferSize(width, height);
}

void Render_GetViewScales(float* x, float* y)
{
    *x = s_scaleX;
    *y = s_scaleY;
}

void Render_SetGUIProjection()
{
    int bbw = 0;
    int bbh = 0;
    Graphics_GetBackbufferSize(&bbw, &bbh);
    Graphics_SetViewport(0, 0, bbw, bbh);
    // The negative height turns the y axis, so that y grows downwards as in the rest of the
    // drawing.
    Graphics_SetMatrix(MATRIX_PROJECTION,
                       Matrix_Ortho(static_cast<float>(bbw), -static_cast<float>(bbh), 1.0f, 32000.0f));
    Render_ApplyGUIView();
}

// Sets the view alone and leaves viewport and projection as they are, so it suits a change of the
// GUI settings in the middle of the GUI pass. It also renews the stored inverse, which must match
// the view.
void Render_ApplyGUIView()
{
    int bbw = 0;
    int bbh = 0;
    Graphics_GetBackbufferSize(&bbw, &bbh);
    const GUITransform t = ComputeGUITransform();
    s_guiInverse = t.inverse;
    Graphics_SetMatrix(MATRIX_VIEW, t.view);
    const float hw = static_cast<float>(bbw) * 0.5f;
    const float hh = static_cast<float>(bbh) * 0.5f;
    // The view undone at the back buffer's edges gives the visible part in GUI coordinates: half
    // width 480, offset -480 and scale 3 give 0 to 320. Rounding outwards keeps partly visible
    // units in.
    const IntRect visible = {
        static_cast<int32_t>(std::floor((-hw - t.ox) / t.sx)), static_cast<int32_t>(std::floor((-hh - t.oy) / t.sy)),
        static_cast<int32_t>(std::ceil((hw - t.ox) / t.sx)), static_cast<int32_t>(std::ceil((hh - t.oy) / t.sy))};
    SetVisible(visible);
}

bool Render_IsDrawingGUI()
{
    return s_drawingGUI;
}

Matrix Render_GetGUIInverse()
{
    return s_guiInverse;
}

void Render_DrawRoom()
{
    int bbw = 0;
    int bbh = 0;
    Graphics_GetBackbufferSize(&bbw, &bbh);
    // Comes first because it settles inUse and the surface's size, which everything below reads.
    AppSurfaceHousekeeping(bbw, bbh);
    const bool inUse = g_AppSurfaceState.inUse;
    const IntRect screen = {0, 0, bbw, bbh};

    // Pre-draw, on the frame itself.
    bool mode3D = Graphics_3DMode;
    if (Version2())
        Graphics_3DMode = false;
    Graphics_SetViewport(0, 0, bbw, bbh);
    ProjectDefault(0.0f, 0.0f, static_cast<float>(bbw), static_cast<float>(bbh), 0.0f);
    // Pre-draw events draw straight onto the frame, where a port coordinate is a pixel.
    s_scaleX = s_scaleY = 1.0f;
    // The frame needs its own clear only when the room goes to the application surface; without
    // one, the room is drawn onto the frame itself.
    const bool clearFirst = Run_Room != nullptr && Run_Room->clearDisplayBuffer && inUse;
    bool cleared = false;
    RunDrawEvent(screen, EV_DRAW, EV_DRAW_PRE, clearFirst, &cleared);
    const bool clearOwed = clearFirst && !cleared;
    if (Version2())
        Graphics_3DMode = mode3D;

    // The room, through its views, into the application surface.
    if (inUse)
        Surface_SetTarget(0, g_AppSurface.id);
    // The port scales are derived from the surface's size, so this follows the upkeep and precedes
    // the views.
    Render_UpdateViews();
    // DrawByDepth merges the tiles with the instances and needs them in depth order.
    if (Run_Room != nullptr && Run_Room->layers.count == 0)
        Run_Room->SortTilesByDepth();
    if (Run_Room != nullptr && Run_Room->viewsEnabled) {
        if (Run_Room->clearWindowColour)
            Draw_Clear(WindowColour());
        for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) {
            ViewCurrent = i;
            if (Run_Room->views[i].visible)
                DrawView(i);
        }
        // The last view's vertices must reach the surface before the target is reset.
        VertexBuilder_Flush();
    } else {
        ViewCurrent = 0;
        VertexBuilder_Flush();
        Graphics_SetViewport(0, 0, g_AppSurface.width, g_AppSurface.height);
        const float roomWidth = Run_Room != nullptr ? static_cast<float>(Run_Room->width) : static_cast<float>(bbw);
        const float roomHeight = Run_Room != nullptr ? static_cast<float>(Run_Room->height) : static_cast<float>(bbh);
        ProjectDefault(0.0f, 0.0f, roomWidth, roomHeight, 0.0f);
        Render_DrawTheRoom(Graphics_GetVisibleRegion());
    }
    if (inUse)
        Surface_ResetTarget();

    // Post-draw, on the frame.
    mode3D = Graphics_3DMode;
    Graphics_3DMode = false;
    Graphics_SetViewport(0, 0, bbw, bbh);
    Graphics_SetDefaultProjection(0.0f, 0.0f, static_cast<float>(bbw), static_cast<float>(bbh), 0.0f);
    const float scaleX = s_scaleX;
    const float scaleY = s_scaleY;
    s_scaleX = s_scaleY = 1.0f;
    // No pre-draw event caused the clear, so it is made up for here, before post-draw events and
    // the surface are drawn on top.
    if (clearOwed)
        Draw_Clear(WindowColour());
    RunDrawEvent(screen, EV_DRAW, EV_DRAW_POST);
    // The room's own target was reset above, so whatever is left on the stack was set by an event.
    // The frame ends with the message, before the surface and the GUI are drawn.
    if (Surface_GetStackDepth() != 0) {
        ShowErrorMessage("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        return;
    }

    s_scaleX = scaleX;
    s_scaleY = scaleY;
    if (Version2())
        Draw_SetDepth(0.0f);
    if (g_AppSurfaceState.drawEnabled && inUse)
        Render_DrawAppSurface(g_AppSurface.id, 0, 0, bbw, bbh, s_keepAspect, false, true);
    // The GUI draws without 3D; the game's perspective switch outlives it
    // even though leaving and re-entering 3D mode set the switch.
    const bool perspective = Graphics_GetPerspective();
    // The real mode is put back first, so that Draw_Set3DMode leaves 3D mode from the game's own
    // state and not from the false set for the post-draw events.
    Graphics_3DMode = mode3D;
    Draw_Set3DMode(false);
    if (!Version2())
        Draw_SetDepth(0.0f);
    s_drawingGUI = true;
    Render_SetGUIProjection();
    // Already in GUI coordinates, so the GUI events cull against what the GUI view shows.
    const IntRect gui = Graphics_GetVisibleRegion();
    RunDrawEvent(gui, EV_DRAW, EV_DRAW_GUI_BEGIN);
    RunDrawEvent(gui, EV_DRAW, EV_DRAW_GUI);
    RunDrawEvent(gui, EV_DRAW, EV_DRAW_GUI_END);
    s_drawingGUI = false;
    // Drawn last, so the cursor lies over the GUI, and before 3D mode returns.
    DrawCursor(bbw, bbh);
    Draw_Set3DMode(mode3D);
    ViewCurrent = 0;
    // Has to follow Draw_Set3DMode, which would otherwise overwrite the value kept above.
    Graphics_SetPerspective(perspective);
}
