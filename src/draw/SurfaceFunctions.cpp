// The surface built-ins (see SurfaceFunctions.h).
#include "draw/SurfaceFunctions.h"

#include <cstdint>

#include "console/DebugMessages.h"
#include "draw/RenderFrame.h"
#include "draw/Surface.h"
#include "image/Image.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/GPUTexturePixels.h"
#include "render/TextureTable.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The largest side of a surface, and of a rectangle read back for saving:
// a script cannot make the read allocate without bound.
constexpr int32_t kSurfaceSideMax = 8192;

// Goes from surface id to texture id to texture. The built-ins check that the surface exists
// before they get here; an unknown id would be looked up as texture -1.
GPUTexture* SurfaceTexture(int32_t id)
{
    return Texture_GetGPUTexture(Surface_GetTexture(id));
}

// Shared by the creating built-ins; kind counts only with withFormat. A failed creation returns -1
// to the script, and the debug message shows that -1 as well.
void Create(ScriptValue* result, int32_t width, int32_t height, int32_t kind, bool withFormat)
{
    if (width == 0 || height == 0) {
        ReportError("Can't create a surface with either a width or height of 0");
        // Creation goes on after the report unless the error has aborted the game.
        if (ErrorAborted)
            return;
    }
    const int32_t id =
        withFormat ? Surface_CreateWithFormat(width, height, -1, kind) : Surface_Create(width, height, -1);
    Result_SetReal(result, id);
    Debug_PostMessage(DEBUG_MESSAGE_GRAPHICS, "Create %ix%i surface (id %i)", width, height, id);
}

// The 0 passed as kind is ignored, because withFormat is false and Surface_Create picks the
// default format.
void F_SurfaceCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Create(result, GetArgInt32(args, 0), GetArgInt32(args, 1), 0, false);
}
void F_SurfaceCreateSpecial(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    Create(result, GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), true);
}
// Ignores its arguments: every call reports the error and returns -1, the same value as a failed
// creation.
void F_SurfaceCreateExt(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    ReportRuntimeError("surface_create_ext() not supported", false);
    Result_SetReal(result, -1);
}
void F_SurfaceFree(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t id = GetArgInt32(args, 0);
    // Empty target slots hold -1, so Surface_IsInUse(-1) would usually answer true and show a
    // misleading message. Negative ids therefore leave first, silently.
    if (id < 0)
        return;
    // Surface_Free itself does not refuse a surface in use, so the check has to be made here.
    if (Surface_IsInUse(id)) {
        ShowErrorMessage("Surface in use via surface_set_target(). It can not be freed until it has been removed "
                         "from the surface stack.",
                         false);
        return;
    }
    // Without force the application surface is left in place, so a script cannot free it this way.
    Surface_Free(id, false);
    Debug_PostMessage(DEBUG_MESSAGE_GRAPHICS, "Free surface (id %i)", id);
}
// Writes 1 only when the resize was done or, for the application surface, requested. Every refusal
// leaves the result as it came in.
void F_SurfaceResize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t id = GetArgInt32(args, 0);
    const int32_t width = GetArgInt32(args, 1);
    const int32_t height = GetArgInt32(args, 2);
    // Checked ahead of both branches, so the limits of 1 to 8192 per side hold for the application
    // surface as well.
    if (width < 1 || height < 1 || width > kSurfaceSideMax || height > kSurfaceSideMax) {
        ReportRuntimeError("Invalid surface dimensions", false);
        return;
    }
    // The application surface is handed to the frame code instead of Surface_Resize, so it is not
    // refused here for being a target. The 1 means that the request was passed on.
    if (id == g_AppSurface.id) {
        Render_RequestAppSurfaceResize(width, height);
        Result_SetReal(result, 1);
        return;
    }
    // Surface_Resize returns false for a missing surface without saying why; testing here gives
    // the script an error.
    if (!Surface_Exists(id)) {
        ReportRuntimeError("Surface does not exist", false);
        return;
    }
    // A surface in use fails here, and Surface_Resize has already reported it.
    if (Surface_Resize(id, width, height)) {
        Result_SetReal(result, 1);
        Debug_PostMessage(DEBUG_MESSAGE_GRAPHICS, "Resize surface to %ix%i (id %i)", width, height, id);
    }
}
void F_SurfaceExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Surface_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
// An id without a surface gives -1, not an error.
void F_SurfaceGetWidth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Surface_GetWidth(GetArgInt32(args, 0)));
}
void F_SurfaceGetHeight(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Surface_GetHeight(GetArgInt32(args, 0)));
}
// A ptr value holding the texture id: texture handles travel as ptr values.
void F_SurfaceGetTexture(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t id = GetArgInt32(args, 0);
    // The texture id can change when the surface is resized, so a handle a script keeps from
    // before then may no longer belong to the surface.
    const intptr_t texture = Surface_Exists(id) ? Surface_GetTexture(id) : -1;
    Result_SetHandle(result, texture);
}
void F_SurfaceGetTarget(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Surface_GetTarget());
}
void F_SurfaceGetTargetExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Surface_GetTargetExt(GetArgInt32(args, 0)));
}
// A result of 0 means no stack entry was added, so the script must not reset for that call.
void F_SurfaceSetTarget(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Surface_SetTarget(0, GetArgInt32(args, 0)) ? 1 : 0);
}
// The first argument is the slot and the second the surface. Slot 0 acts just as
// surface_set_target does; slots 1 to 3 need no reset of their own, and a slot outside 0 to 3
// gives 0.
void F_SurfaceSetTargetExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Result_SetReal(result, Surface_SetTarget(GetArgInt32(args, 0), GetArgInt32(args, 1)) ? 1 : 0);
}
// One call undoes one successful slot 0 set, together with the extra slots set after it.
void F_SurfaceResetTarget(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Surface_ResetTarget() ? 1 : 0);
}
// Takes no surface id: the flag is a single setting kept by the texture code, not one per surface.
void F_SurfaceDepthDisable(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Texture_SetSurfaceDepthDisabled(GetArgBool(args, 0));
}
void F_SurfaceGetDepthDisable(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Texture_GetSurfaceDepthDisabled() ? 1 : 0);
}
// Returns the whole 32-bit pixel. A missing surface reports an error and leaves the result alone,
// while a failed read gives 0.
void F_SurfaceGetPixelExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t id = GetArgInt32(args, 0);
    if (!Surface_Exists(id)) {
        ReportRuntimeError("Trying to use non-existing surface.", false);
        return;
    }
    Result_SetReal(result, 0);
    // A block of one pixel is allocated for each call, so it must be freed here once its value is
    // copied out. Reading many pixels this way costs one read-back each.
    if (uint32_t* pixel = GPUTexture_ReadPixels(SurfaceTexture(id), GetArgInt32(args, 1), GetArgInt32(args, 2), 1, 1)) {
        Result_SetReal(result, pixel[0]);
        MemFree(pixel);
    }
}
// 0 after a missing surface too.
void F_SurfaceGetPixel(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // Needed because F_SurfaceGetPixelExt returns without writing a result for a missing surface,
    // and the mask below reads that result.
    Result_SetReal(result, 0);
    F_SurfaceGetPixelExt(result, nullptr, nullptr, argCount, args);
    // Drops the top byte and keeps the 24-bit colour: 0xFF336699 becomes 0x336699.
    Result_SetReal(result, static_cast<uint32_t>(result->real) & 0xFFFFFFu);
}

// Reads the rectangle and writes it as a PNG file in the save area. The
// result says whether the file was written, so a failed save is not taken
// for a good one.
void Save(ScriptValue* result, int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Result_SetReal(result, 0);
    // At the limit the block is 8192 x 8192 x 4 bytes, or 256 MB. A rectangle that is empty or too
    // large returns 0 without an error message.
    if (width < 1 || height < 1 || width > kSurfaceSideMax || height > kSurfaceSideMax)
        return;
    uint32_t* pixels = GPUTexture_ReadPixels(SurfaceTexture(id), x, y, width, height);
    if (pixels == nullptr)
        return;
    const bool written = write_png_file(name, reinterpret_cast<const uint8_t*>(pixels), width, height);
    // The block belongs to this function and is freed whether or not the file was written.
    MemFree(pixels);
    Result_SetReal(result, written ? 1 : 0);
}
void F_SurfaceSave(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t id = GetArgInt32(args, 0);
    if (!Surface_Exists(id)) {
        ReportRuntimeError("Trying to use non-existing surface.", false);
        return;
    }
    // The application surface's size comes from g_AppSurface here, as Surface_GetWidth and
    // Surface_GetHeight answer it from there.
    Save(result, id, GetArgString(args, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}
// The arguments are surface, file name, then x, y, width and height. Save checks the size.
void F_SurfaceSavePart(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    const int32_t id = GetArgInt32(args, 0);
    if (!Surface_Exists(id)) {
        ReportRuntimeError("Trying to use non-existing surface.", false);
        return;
    }
    Save(result, id, GetArgString(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4),
         GetArgInt32(args, 5));
}

// Draws the source's part into the destination at (x, y) with blending and
// the depth test off; targets and states as they were afterwards.
void Copy(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t left, int32_t top, int32_t width,
          int32_t height)
{
    if (!Surface_Exists(destination) || !Surface_Exists(source)) {
        ReportRuntimeError("Trying to use non-existing surface.", false);
        return;
    }
    // Leaves before any GPU state is pushed, so there is nothing to undo. A full target stack ends
    // the copy here, since the copy needs an entry of its own.
    if (!Surface_SetTarget(0, destination))
        return;
    // Saves the render states, so the two switched off below come back with the pop instead of
    // staying off for the script's later drawing.
    GPUState_Push();
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    GPUState_SetRenderState(RS_ZTESTENABLE, 0);
    GPUTexture_CopyRect(SurfaceTexture(destination), x, y, SurfaceTexture(source), left, top, width, height);
    GPUState_Pop();
    // Pairs with the set above and is needed even when the destination was already the target,
    // because that set added an entry too. It runs after the state pop, undoing the steps in
    // reverse order.
    Surface_ResetTarget();
}
void F_SurfaceCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const int32_t source = GetArgInt32(args, 3);
    // For a missing source the sizes come back as -1, but Copy tests both surfaces before it uses
    // them.
    Copy(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), source, 0, 0, Surface_GetWidth(source),
         Surface_GetHeight(source));
}
// The arguments are destination, x, y, source, then the left, top, width and height of the part.
void F_SurfaceCopyPart(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    Copy(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4),
         GetArgInt32(args, 5), GetArgInt32(args, 6), GetArgInt32(args, 7));
}

// The number after each function is its argument count and matches the argCount test inside the
// function where there is one. Change both together: a function given fewer than it tests for
// returns without doing anything.
const BuiltinRow kSurfaceFunctionsEntries[] = {
    {"surface_create", F_SurfaceCreate, 2, 0},
    {"surface_create_special", F_SurfaceCreateSpecial, 3, 0},
    {"surface_create_ext", F_SurfaceCreateExt, 3, 0},
    {"surface_free", F_SurfaceFree, 1, 0},
    {"surface_resize", F_SurfaceResize, 3, 0},
    {"surface_exists", F_SurfaceExists, 1, 0},
    {"surface_get_width", F_SurfaceGetWidth, 1, 0},
    {"surface_get_height", F_SurfaceGetHeight, 1, 0},
    {"surface_get_texture", F_SurfaceGetTexture, 1, 0},
    {"surface_get_target", F_SurfaceGetTarget, 0, 0},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1, 0},
    {"surface_set_target", F_SurfaceSetTarget, 1, 0},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2, 0},
    {"surface_reset_target", F_SurfaceResetTarget, 0, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1, 0},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0, 0},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3, 0},
    {"surface_getpixel", F_SurfaceGetPixel, 3, 0},
    {"surface_save", F_SurfaceSave, 2, 0},
    {"surface_save_part", F_SurfaceSavePart, 6, 0},
    {"surface_copy", F_SurfaceCopy, 4, 0},
    {"surface_copy_part", F_SurfaceCopyPart, 8, 0},
};

}  // namespace

void SurfaceFunctions_Register()
{
    BuiltinFunction_RegisterRows(kSurfaceFunctionsEntries);
}
