// Surfaces and the surface target stack (see Surface.h).
#include "draw/Surface.h"

#include "console/Console.h"
#include "draw/RenderCamera.h"
#include "draw/RenderFrame.h"
#include "host/HostGpuTexture.h"
#include "render/Display.h"
#include "render/GPUTexture.h"
#include "render/GPUTexturePixels.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/RenderTarget.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "room/Camera.h"
#include "vm/HashTable.h"
#include "vm/Pi.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/Variables.h"

// Keeps the table of off-screen surfaces and redirects drawing into them. Creation and resizing
// both run through CreateTarget, which pairs a table record with a render target in the texture
// table; reading and drawing look the record up and pass its texture id on. Setting slot 0 saves
// the viewport, projection, culling flag and all four target slots in a stack entry, and a reset
// puts them back, so the two calls must pair up. This global mirrors the application surface's
// size and is matched by id.
AppSurfaceSize g_AppSurface;

namespace {

// Render targets of the default 32-bit format.
constexpr int kDefaultFormat = 4;

// What a slot 0 set found in place, kept so that the matching reset can restore it. Entries are
// reused without being cleared, so the two matrices mean something only while cameraSaved is true.
struct SurfaceStackEntry {
    ViewRect viewport;
    // Taken from the active camera's view when there is one, otherwise from the default
    // projection.
    ProjectionRegion view;
    // The active camera's matrices, when a version-2 game had one.
    bool cameraSaved;
    Matrix viewMatrix;
    Matrix projectionMatrix;
    bool spriteCullingOff;
    // All four slots are kept although only slot 0 sets add an entry: this is how one reset also
    // undoes the extra slots set since.
    int32_t slots[SURFACE_TARGET_SLOTS];
};

// Stack entries 0 to depth - 1 are in use. Records are made with new in CreateTarget, and code
// that removes a single one from the table must also delete it.
struct SurfaceState {
    HashTable<Surface> table{128};
    int32_t nextId = 0;
    int32_t slots[SURFACE_TARGET_SLOTS] = {-1, -1, -1, -1};
    SurfaceStackEntry stack[SURFACE_STACK_SIZE] = {};
    int32_t depth = 0;
};

// Built on first use and never deleted, so no destructor runs on it at exit.
SurfaceState& SurfaceStateOf()
{
    static SurfaceState* s_state = new SurfaceState();
    return *s_state;
}

bool IsAppSurface(int32_t id)
{
    return id == g_AppSurface.id;
}

// The id is compared at the time of the call, so a new surface has its size copied here only if
// g_AppSurface.id already holds its id.
void SetAppSize(int32_t id, int32_t width, int32_t height)
{
    if (IsAppSurface(id)) {
        g_AppSurface.width = width;
        g_AppSurface.height = height;
    }
}

// For id -1 this answers true while some slot is empty, since -1 marks an empty slot.
bool InCurrentSlots(int32_t id)
{
    for (int32_t slot : SurfaceStateOf().slots) {
        if (slot == id)
            return true;
    }
    return false;
}

// Flushes, resets the target first when the surface is one, and frees its
// render target; the record stays with no texture.
void ReleaseTexture(Surface* surface)
{
    // Queued vertices may use this texture or be meant for this target, so they are drawn before
    // either goes away.
    VertexBuilder_Flush();
    if (InCurrentSlots(surface->id))
        Surface_ResetTarget();
    Texture_Free(surface->texture);
    // With -1 here, a following CreateTarget on the same id finds no old texture to free a second
    // time.
    surface->texture = -1;
    surface->width = 0;
    surface->height = 0;
    SetAppSize(surface->id, 1, 1);
}

// With a negative id it makes a new record under the next free id; otherwise it gives the existing
// record a new render target. Size fields are written only once the target exists, and every
// failure returns -1.
int32_t CreateTarget(int32_t width, int32_t height, int32_t id, bool depth, int32_t formatKind)
{
    SurfaceState& state = SurfaceStateOf();
    Surface* surface = nullptr;
    if (id < 0) {
        id = state.nextId;
        while (state.table.Find(id) != nullptr)
            ++id;
        surface = new Surface{id, -1, 0, 0};
        // Advanced before anything can fail, so a failed creation uses up its id: if id 5 gets no
        // render target, the next attempt is given 6.
        state.nextId = id + 1;
        if (!state.table.Insert(id, surface)) {
            delete surface;
            return -1;
        }
    } else {
        surface = state.table.Find(id);
        if (surface == nullptr)
            return -1;
        // A new render target for a surface that still has one: the old
        // one would otherwise be left in the texture table for good.
        if (surface->texture >= 0) {
            // The pending batch may still draw with the old texture, so it goes out before the
            // texture is freed.
            VertexBuilder_Flush();
            Texture_Free(surface->texture);
            surface->texture = -1;
        }
    }
    const int32_t texture = Texture_CreateRenderTarget(width, height, true, depth, formatKind);
    if (texture < 0) {
        SetAppSize(id, 1, 1);
        // This also drops a record that existed before the call, so a failed resize ends with the
        // surface gone and earlier pointers to it dangling.
        state.table.Remove(id);
        delete surface;
        return -1;
    }
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    SetAppSize(id, width, height);
    return id;
}

GPUTexture* TargetTexture(const Surface* surface)
{
    return surface != nullptr ? Texture_GetGPUTexture(surface->texture) : nullptr;
}

}  // namespace

// A negative id, SURFACE_NONE_ID included, asks for a new surface.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id)
{
    return CreateTarget(width, height, id, false, kDefaultFormat);
}

int32_t Surface_CreateWithFormat(int32_t width, int32_t height, int32_t id, int32_t formatKind)
{
    return CreateTarget(width, height, id, true, formatKind);
}

int32_t Surface_Count()
{
    return SurfaceStateOf().table.Count();
}

// The ids are copied out, so a caller can free surfaces while walking the list without disturbing
// the table walk. The order follows the buckets, not the order of creation.
std::vector<int32_t> Surface_Ids()
{
    const SurfaceState& state = SurfaceStateOf();
    std::vector<int32_t> ids;
    for (int b = 0; b < state.table.BucketCount(); ++b) {
        for (const HashNode* node = state.table.Bucket(b).first; node != nullptr; node = node->next)
            ids.push_back(HashTable<Surface>::ValueOf(node)->id);
    }
    return ids;
}

bool Surface_Exists(int32_t id)
{
    return SurfaceStateOf().table.Find(id) != nullptr;
}

// The table keeps ownership. The pointer is good only until the surface is freed or a new render
// target for its id fails.
Surface* Surface_Get(int32_t id)
{
    return SurfaceStateOf().table.Find(id);
}

int32_t Surface_GetTexture(int32_t id)
{
    const Surface* surface = Surface_Get(id);
    return surface != nullptr ? surface->texture : -1;
}

// The application surface is answered from g_AppSurface before the table is looked at, so its size
// is available even without a record.
int32_t Surface_GetWidth(int32_t id)
{
    if (IsAppSurface(id))
        return g_AppSurface.width;
    const Surface* surface = Surface_Get(id);
    return surface != nullptr ? surface->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (IsAppSurface(id))
        return g_AppSurface.height;
    const Surface* surface = Surface_Get(id);
    return surface != nullptr ? surface->height : -1;
}

// Keeps the id and the record but not the contents: the old texture is freed first, then
// CreateTarget fills the same record with a target of the default format.
bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    // Entries lower in the stack count too, because a later reset would make the surface a target
    // again.
    if (Surface_IsInUse(id)) {
        ReportError("Surface in use via surface_set_target(). It can not be resized until it has been removed from "
                    "the surface stack.");
        return false;
    }
    Surface* surface = Surface_Get(id);
    if (surface == nullptr)
        return false;
    ReleaseTexture(surface);
    return Surface_Create(width, height, id) >= 0;
}

void Surface_Free(int32_t id, bool force)
{
    if (IsAppSurface(id) && !force)
        return;
    Surface* surface = Surface_Get(id);
    if (surface == nullptr)
        return;
    // Must come before the removal and the delete, since it reads and writes the record.
    ReleaseTexture(surface);
    SurfaceStateOf().table.Remove(id);
    delete surface;
}

// Undoes the targets, frees the textures, then empties the table. The id counter is not set back,
// so surfaces made afterwards still get new ids.
void Surface_FreeAll()
{
    SurfaceState& state = SurfaceStateOf();
    // A surface still drawn to cannot be freed. Targets a game left set (its
    // code stopped by a fatal error, or a stack it left unbalanced) go first,
    // every level of the stack and the extra slots set outside it.
    while (state.depth > 0 && Surface_ResetTarget()) {
    }
    for (int slot = 1; slot < SURFACE_TARGET_SLOTS; ++slot) {
        if (state.slots[slot] != -1 && RenderTarget_Set(slot, nullptr))
            state.slots[slot] = -1;
    }
    // The records hold the only texture ids to free by, so this pass must run before the table is
    // cleared.
    for (int b = 0; b < state.table.BucketCount(); ++b) {
        for (const HashNode* node = state.table.Bucket(b).first; node != nullptr; node = node->next) {
            Surface* surface = HashTable<Surface>::ValueOf(node);
            Texture_Free(surface->texture);
        }
    }
    state.table.Clear(HashClearMode::Delete);
    g_AppSurface.id = SURFACE_NONE_ID;
}

// Looks through the saved entries and the current slots. After setting A and then B, A is found in
// the second entry and B in the current slots, so both are in use.
bool Surface_IsInUse(int32_t id)
{
    const SurfaceState& state = SurfaceStateOf();
    for (int32_t i = state.depth - 1; i >= 0; --i) {
        for (int32_t slot : state.stack[i].slots) {
            if (slot == id)
                return true;
        }
    }
    return InCurrentSlots(id);
}

// Slot 0 saves the present state in a new entry and switches target, viewport and projection.
// Slots 1 to 3 only bind a texture and add no entry; the next reset puts them back from the entry
// on top.
bool Surface_SetTarget(int32_t slot, int32_t id)
{
    SurfaceState& state = SurfaceStateOf();
    if (slot < 0 || slot >= SURFACE_TARGET_SLOTS)
        return false;
    // Naming the current target again needs no flush, because the queued drawing still goes to the
    // same place.
    if (id != state.slots[slot]) {
        if (GR_D3D_Device == nullptr)
            return false;
        VertexBuilder_Flush();
    }
    const Surface* surface = Surface_Get(id);
    if (surface == nullptr) {
        ReportError("Trying to set a surface target that does not exist.");
        return false;
    }
    GPUTexture* texture = TargetTexture(surface);
    if (texture == nullptr)
        return false;
    // Depth runs from 0 to 17: the 17th set fills stack[16] and the next one is refused. Extra
    // slots are refused at that depth too.
    if (state.depth >= SURFACE_STACK_SIZE) {
        ReportError("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (slot != 0) {
        if (id == state.slots[slot])
            return true;
        state.slots[slot] = id;
        return RenderTarget_Set(slot, texture);
    }
    // The entry is counted only once the target is in place: a set that is
    // refused leaves nothing for a reset to undo.
    SurfaceStackEntry& entry = state.stack[state.depth];
    entry.viewport = Graphics_GetViewport();
    // The camera matrices are saved beside the view rectangle because they may have been set
    // separately and could not be rebuilt from it.
    const CCamera* camera = g_IsVersion2Runtime ? g_CameraManager.GetActiveCamera() : nullptr;
    entry.cameraSaved = camera != nullptr;
    if (camera != nullptr) {
        entry.view = {camera->GetViewX(), camera->GetViewY(), camera->GetViewWidth(), camera->GetViewHeight(),
                      camera->GetViewAngle()};
        entry.viewMatrix = camera->GetViewMat();
        entry.projectionMatrix = camera->GetProjMat();
    } else {
        entry.view = Graphics_GetDefaultProjection();
    }
    entry.spriteCullingOff = g_SpriteCullingOff;
    for (int i = 0; i < SURFACE_TARGET_SLOTS; ++i)
        entry.slots[i] = state.slots[i];
    // Setting the surface that is already the target skips the switch but still counts an entry
    // below, so the script's matching reset stays balanced.
    if (id != state.slots[0]) {
        if (!RenderTarget_Push()) {
            ReportError(
                "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
            return false;
        }
        if (!RenderTarget_Set(0, texture)) {
            // Takes back the push just made. The slots and the depth have not been touched yet, so
            // the refused set leaves no trace in them.
            RenderTarget_Pop();
            return false;
        }
        Graphics_SetViewport(0, 0, surface->width, surface->height);
        const float width = static_cast<float>(surface->width);
        const float height = static_cast<float>(surface->height);
        // The default projection is used in older games, and in version-2 games when the default
        // camera view cannot be set.
        if (!g_IsVersion2Runtime || !Render_SetDefaultCameraView(0.0f, 0.0f, width, height, 0.0f))
            Graphics_SetDefaultProjection(0.0f, 0.0f, width, height, 0.0f);
        state.slots[0] = id;
        Graphics_MarkCullRectDirty();
    }
    ++state.depth;
    return true;
}

// Restores the state saved in the top entry. The failing exits all come before the depth and slots
// are changed, so a failed reset can be tried again.
bool Surface_ResetTarget()
{
    SurfaceState& state = SurfaceStateOf();
    if (state.depth == 0) {
        ReportError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry& entry = state.stack[state.depth - 1];
    // If no slot differs, the set repeated the current target and pushed no render target, so
    // there is none to pop.
    bool changed = false;
    for (int i = SURFACE_TARGET_SLOTS - 1; i >= 0; --i) {
        if (state.slots[i] != entry.slots[i])
            changed = true;
    }
    if (changed) {
        if (GR_D3D_Device == nullptr)
            return false;
        // Drawn while the surface is still bound; after the pop the queued vertices would land in
        // the restored target.
        VertexBuilder_Flush();
        if (!RenderTarget_Pop())
            return false;
    }
    // The entry reference stays readable after this, as nothing overwrites that stack place before
    // the function returns.
    --state.depth;
    for (int i = 0; i < SURFACE_TARGET_SLOTS; ++i)
        state.slots[i] = entry.slots[i];
    g_SpriteCullingOff = entry.spriteCullingOff;
    // The depth is already lowered, so 0 means the outermost surface was just left. GUI drawing
    // then gets its own projection instead of the saved one, even when no slot changed.
    if (Render_IsDrawingGUI() && state.depth == 0) {
        Render_SetGUIProjection();
    } else if (changed) {
        Graphics_SetViewport(entry.viewport.x, entry.viewport.y, entry.viewport.width, entry.viewport.height);
        CCamera* camera = g_IsVersion2Runtime ? g_CameraManager.GetActiveCamera() : nullptr;
        if (camera != nullptr && entry.cameraSaved) {
            Render_SetCameraView(entry.view.x, entry.view.y, entry.view.width, entry.view.height, entry.view.angle,
                                 camera);
            // The matrices go in after the view rectangle, so that the saved ones are what Apply
            // puts into use.
            camera->SetViewMat(entry.viewMatrix);
            camera->SetProjMat(entry.projectionMatrix);
            camera->Apply();
        } else {
            // Without a camera saved with the entry there are no matrices
            // to put back: the rectangle's own projection stands for them.
            Graphics_SetDefaultProjection(entry.view.x, entry.view.y, entry.view.width, entry.view.height,
                                          entry.view.angle);
        }
    }
    if (changed)
        Graphics_MarkCullRectDirty();
    return true;
}

// Returns -1 while drawing goes to the frame rather than to a surface.
int32_t Surface_GetTarget()
{
    return SurfaceStateOf().slots[0];
}

int32_t Surface_GetTargetExt(int32_t slot)
{
    if (slot < 0 || slot >= SURFACE_TARGET_SLOTS)
        return -1;
    return SurfaceStateOf().slots[slot];
}

int32_t Surface_GetStackDepth()
{
    return SurfaceStateOf().depth;
}

namespace {

// The texture of a texture id made ready to read back (the pending batch
// drawn first), or null without a device or such a texture.
HostGpuTexture* ReadableTexture(int32_t textureId, GPUTexture** texture)
{
    *texture = GR_D3D_Device != nullptr ? Texture_GetGPUTexture(textureId) : nullptr;
    if (*texture == nullptr)
        return nullptr;
    // Without this, drawing queued for the texture would be absent from the pixels read.
    VertexBuilder_Flush();
    GPUTexture_Ensure(*texture, true, -1);
    return (*texture)->d3d != nullptr ? (*texture)->d3d->texture : nullptr;
}

}  // namespace

// The width and height are written only on success, so a caller must test the result for null
// before using them.
uint32_t* Surface_ReadTexture(int32_t textureId, int32_t* width, int32_t* height)
{
    GPUTexture* texture = nullptr;
    HostGpuTexture* source = ReadableTexture(textureId, &texture);
    if (source == nullptr)
        return nullptr;
    const HostGpuTextureDesc& desc = HostGpuTexture_GetDesc(source);
    *width = desc.width;
    *height = desc.height;
    return GPUTexture_ReadPixels(texture, 0, 0, desc.width, desc.height);
}

// A rectangle outside the surface is only logged; the read still goes ahead. The far edge is
// exclusive: on a 100 wide surface, x = 90 with width 10 passes, and width 11 is logged.
uint32_t* Surface_GrabRect(int32_t id, int x, int y, int width, int height)
{
    const Surface* surface = Surface_Get(id);
    if (surface == nullptr)
        return nullptr;
    GPUTexture* texture = nullptr;
    HostGpuTexture* source = ReadableTexture(surface->texture, &texture);
    if (source == nullptr)
        return nullptr;
    const HostGpuTextureDesc& desc = HostGpuTexture_GetDesc(source);
    if (x < 0 || y < 0 || x + width > desc.width || y + height > desc.height)
        DebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                             width, height);
    return GPUTexture_ReadPixels(texture, x, y, width, height);
}

bool Surface_Draw(int32_t id, float x, float y)
{
    const Surface* surface = Surface_Get(id);
    return surface != nullptr && Texture_Draw(surface->texture, x, y);
}

bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha)
{
    const Surface* surface = Surface_Get(id);
    return surface != nullptr && Texture_DrawScaled(surface->texture, 0.0f, 0.0f, x, y, xScale, yScale,
                                                    angle * PI_RADIANS_PER_DEGREE, colour, alpha);
}

// Turns the wanted size into scale factors: a 64 wide surface drawn 128 wide gets 2.0. Sizes of
// zero or less are refused, which also keeps the divisions away from zero.
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const Surface* surface = Surface_Get(id);
    if (surface == nullptr || width <= 0.0f || height <= 0.0f || surface->width <= 0 || surface->height <= 0)
        return false;
    return Texture_DrawScaled(surface->texture, 0.0f, 0.0f, x, y, width / static_cast<float>(surface->width),
                              height / static_cast<float>(surface->height), 0.0f, colour, alpha);
}

// The rotation is fixed at 0; a rotated part goes through Surface_DrawGeneral.
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha)
{
    const Surface* surface = Surface_Get(id);
    if (surface == nullptr) {
        ReportRuntimeError("Trying to use non-existing surface.", false);
        return false;
    }
    return Texture_DrawPart(surface->texture, left, top, width, height, x, y, xScale, yScale, 0.0f, colour, alpha);
}

bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const Surface* surface = Surface_Get(id);
    return surface != nullptr && Texture_DrawGeneral(surface->texture, left, top, width, height, x, y, xScale, yScale,
                                                     angle * PI_RADIANS_PER_DEGREE, c1, c2, c3, c4, alpha);
}

bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool tileHorizontally,
                       bool tileVertically, float regionX, float regionY, float regionWidth, float regionHeight,
                       uint32_t colour, float alpha)
{
    const Surface* surface = Surface_Get(id);
    return surface != nullptr &&
           Texture_DrawTiled(surface->texture, 0.0f, 0.0f, x, y, xScale, yScale, tileHorizontally, tileVertically,
                             regionX, regionY, regionWidth, regionHeight, colour, alpha);
}

namespace {

// The application surface's id; SURFACE_NONE_ID until it exists.
bool VarGet_ApplicationSurface(CInstance*, int32_t, ScriptValue* out)
{
    // SURFACE_NONE_ID is negative as an int32_t, so a script reading it early cannot mistake it
    // for a real surface, whose ids start at 0.
    Result_SetReal(out, g_AppSurface.id);
    return true;
}

}  // namespace

void Surface_RegisterVariables()
{
    // Static, so the rows outlive this call.
    static const BuiltinVariableRow kRows[] = {
        {"application_surface", VarGet_ApplicationSurface, nullptr},
    };
    BuiltinVariable_RegisterRows(kRows);
}
