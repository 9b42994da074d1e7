// Surfaces copied to and from binary buffers (see BufferSurfaceFunctions.h).
#include "draw/BufferSurfaceFunctions.h"

#include <cstring>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "draw/Surface.h"
#include "render/GPUTexturePixels.h"
#include "render/TextureTable.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

struct SurfaceCopy {
    Buffer_Standard* buffer;
    GPUTexture* texture;
    int32_t width;
    int32_t height;
};

// The buffer of argument 0 and the surface of argument 1; false after the
// fatal report of either.
bool Arguments(const ScriptValue* args, SurfaceCopy* copy)
{
    const int32_t index = GetArgInt32(args, 0);
    copy->buffer = Buffer_Get(index);
    if (copy->buffer == nullptr) {
        ReportError("Illegal Buffer Index %d", index);
        return false;
    }
    const int32_t surface = GetArgInt32(args, 1);
    if (!Surface_Exists(surface)) {
        ReportError("surface does not exist %d", surface);
        return false;
    }
    copy->texture = Texture_GetGPUTexture(Surface_GetTexture(surface));
    copy->width = Surface_GetWidth(surface);
    copy->height = Surface_GetHeight(surface);
    return copy->texture != nullptr && copy->width > 0 && copy->height > 0;
}

// True when bytes [offset, offset + span) lie in the buffer.
bool Fits(const Buffer_Standard* buffer, int64_t offset, int64_t span)
{
    return offset >= 0 && offset + span <= buffer->Size();
}

// The mode argument chooses nothing on this platform.
void F_BufferGetSurface(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    SurfaceCopy copy;
    if (!Arguments(args, &copy))
        return;
    const int64_t offset = GetArgInt32(args, 3);
    const int64_t modulo = GetArgInt32(args, 4) > 0 ? GetArgInt32(args, 4) : 0;
    const int64_t row = 4 * static_cast<int64_t>(copy.width);
    // The rows with the skipped bytes between them, not only the pixels.
    if (!Fits(copy.buffer, offset, copy.height * (row + modulo) - modulo))
        return;
    uint32_t* pixels = GPUTexture_ReadPixels(copy.texture, 0, 0, copy.width, copy.height);
    if (pixels == nullptr)
        return;
    for (int64_t y = 0; y < copy.height; ++y)
        memcpy(copy.buffer->Data() + offset + y * (row + modulo), reinterpret_cast<uint8_t*>(pixels) + y * row,
               static_cast<size_t>(row));
    MemFree(pixels);
}

void F_BufferSetSurface(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    SurfaceCopy copy;
    if (!Arguments(args, &copy))
        return;
    const int64_t offset = GetArgInt32(args, 3);
    const int64_t bytes = 4 * static_cast<int64_t>(copy.width) * copy.height;
    if (!Fits(copy.buffer, offset, bytes))
        return;
    // The buffer's bytes need not be aligned for pixels.
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(bytes)));
    if (pixels == nullptr)
        FatalOutOfMemory(static_cast<size_t>(bytes));
    memcpy(pixels, copy.buffer->Data() + offset, static_cast<size_t>(bytes));
    GPUTexture_WritePixels(pixels, copy.texture, 0, 0, copy.width, copy.height);
    MemFree(pixels);
}

}  // namespace

void BufferSurfaceFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"buffer_get_surface", F_BufferGetSurface, 5, 0},
        {"buffer_set_surface", F_BufferSetSurface, 5, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
