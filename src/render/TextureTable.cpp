// The texture table (see TextureTable.h).
#include "render/TextureTable.h"

#include <cstring>

#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/RenderServices.h"
#include "render/VertexBuilder.h"
#include "vm/MemoryManager.h"

namespace {

// Hands out integer ids for GPU textures and keeps with each id the image size and texel size that
// drawing needs. The creation functions get a GPUTexture from encoded bytes, raw pixels, a
// coverage map or an empty allocation, then go through Register, which takes a slot and fills it
// in. Lookups rest on Texture_Exists, so a bad or freed id gives null, false or 1.0. Records are
// allocated one by one, so growing the pointer array does not move them. Texture_Free leaves its
// slot for reuse, so an id names its image only until then.
TextureEntry** s_table = nullptr;
int s_textureTableCount = 0;
int s_allocated = 0;
bool s_surfaceDepthDisabled = false;

// The texel size comes from the GPU texture, which may be larger than the image. A null texture
// gives -1, so callers can pass on a failed creation unchecked.
int Register(GPUTexture* texture, int width, int height)
{
    if (texture == nullptr)
        return -1;
    const int id = Texture_AllocSlot();
    TextureEntry* entry = s_table[id];
    entry->texture = texture;
    entry->width = static_cast<int16_t>(width);
    entry->height = static_cast<int16_t>(height);
    entry->texelWidth = texture->width > 0 ? 1.0f / static_cast<float>(texture->width) : 1.0f;
    entry->texelHeight = texture->height > 0 ? 1.0f / static_cast<float>(texture->height) : 1.0f;
    entry->valid = true;
    texture->id = id;
    return id;
}

}  // namespace

// The slot comes back still invalid: until the caller sets valid, a second call returns the same
// id.
int Texture_AllocSlot()
{
    for (int id = 0; id < s_textureTableCount; ++id) {
        if (!s_table[id]->valid)
            return id;
    }
    if (s_textureTableCount == s_allocated) {
        s_allocated = s_textureTableCount + 1;
        MemReallocPtr(s_table, sizeof(TextureEntry*) * static_cast<size_t>(s_allocated), __FILE__, __LINE__);
    }
    s_table[s_textureTableCount] = static_cast<TextureEntry*>(MEM_ALLOC_CLEAR(sizeof(TextureEntry)));
    return s_textureTableCount++;
}

int Texture_CreateFromChunk(const void* blob, int size, int)
{
    return Texture_CreateFromBlob(blob, size);
}

int Texture_CreateFromBlob(const void* blob, int size)
{
    GPUTextureInfo info{};
    GPUTexture* texture = GPUTexture_CreateFromBlob(blob, size, &info);
    if (texture == nullptr)
        return -1;
    return Register(texture, texture->width, texture->height);
}

int Texture_CreateFromPixels(int width, int height, const void* data, int byteCount)
{
    if (data == nullptr || width < 0 || height < 0 || byteCount < 0)
        return -1;
    GPUTexture* texture;
    GPUTextureInfo info{};
    // Computed in 64 bits because 32768 x 32768 x 4 is 2^32, more than 32 bits hold. A 2 x 2 image
    // with 16 bytes is raw; with any other count the bytes are read as an encoded image.
    if (static_cast<int64_t>(width) * height * 4 == byteCount) {
        texture = GPUTexture_CreateFromRGBA(static_cast<const uint32_t*>(data), width, height, &info);
    } else {
        // The caller's bytes need not outlive the call: the texture keeps a
        // copy until it is freed.
        uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(byteCount) + 1));
        memcpy(copy, data, static_cast<size_t>(byteCount));
        texture = GPUTexture_CreateFromBlob(copy, byteCount, &info);
        if (texture == nullptr) {
            // No texture took the copy over, so it must be freed here.
            MemFree(copy);
            return -1;
        }
        texture->ownsBlob = true;
    }
    return Register(texture, width, height);
}

int Texture_CreateFromAlphaMap(int width, int height, const uint8_t* coverage)
{
    if (width < 0 || height < 0 || (coverage == nullptr && width * height > 0))
        return -1;
    GPUTexture* texture = GPUTexture_Create(width, height, 1, 0, 6);
    if (width > 0 && height > 0) {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        uint32_t* pixels = static_cast<uint32_t*>(MEM_ALLOC(count * 4));
        // The coverage becomes the top byte, alpha, over white: 128 gives 0x80FFFFFF.
        for (size_t i = 0; i < count; ++i)
            pixels[i] = static_cast<uint32_t>(coverage[i]) << 24 | 0xFFFFFFu;
        GPUTexture_SetPixels(texture, width, height, pixels);
        MemFree(pixels);
    }
    return Register(texture, width, height);
}

int Texture_CreateRenderTarget(int width, int height, bool renderTarget, bool depth, int formatKind)
{
    uint32_t flags = 0;
    // The depth request counts only for a render target. The disable setting is read at creation,
    // so a later change leaves existing targets alone, and it adds its own bit without clearing
    // the depth bit.
    if (renderTarget) {
        flags = GPUTEX_CREATE_TARGET;
        if (s_surfaceDepthDisabled)
            flags |= 4;
        if (depth)
            flags |= 8;
    }
    const int format = formatKind == 1 ? 12 : formatKind == 2 ? 13 : 6;
    GPUTexture* texture = GPUTexture_Create(width, height, 1, flags, format);
    return Register(texture, width, height);
}

void Texture_SetSurfaceDepthDisabled(bool disabled)
{
    s_surfaceDepthDisabled = disabled;
}

bool Texture_GetSurfaceDepthDisabled()
{
    return s_surfaceDepthDisabled;
}

int Texture_AddGPUTexture(GPUTexture* texture, int width, int height)
{
    if (texture == nullptr)
        return -1;
    const int id = Register(texture, width, height);
    // Replaces the texel size Register took from the GPU texture: with the caller's size, 300 wide
    // gives 300 x 1/300, so the used fraction is the whole texture.
    s_table[id]->texelWidth = width > 0 ? 1.0f / static_cast<float>(width) : 1.0f;
    s_table[id]->texelHeight = height > 0 ? 1.0f / static_cast<float>(height) : 1.0f;
    return id;
}

// Freeing an id twice does nothing the second time. The record stays allocated and the count does
// not shrink.
void Texture_Free(int id)
{
    if (!Texture_Exists(id))
        return;
    TextureEntry* entry = s_table[id];
    GPUTexture_Free(entry->texture);
    entry->texture = nullptr;
    entry->valid = false;
}

bool Texture_Exists(int id)
{
    return id >= 0 && id < s_textureTableCount && s_table[id]->valid;
}

TextureEntry* Texture_GetEntry(int id)
{
    return Texture_Exists(id) ? s_table[id] : nullptr;
}

GPUTexture* Texture_GetGPUTexture(int id)
{
    return Texture_Exists(id) ? s_table[id]->texture : nullptr;
}

// An image 100 wide in a GPU texture 128 wide gives 100/128 = 0.78125.
float Texture_GetUVWidth(int id)
{
    const TextureEntry* entry = Texture_GetEntry(id);
    return entry != nullptr ? static_cast<float>(entry->width) * entry->texelWidth : 1.0f;
}

float Texture_GetUVHeight(int id)
{
    const TextureEntry* entry = Texture_GetEntry(id);
    return entry != nullptr ? static_cast<float>(entry->height) * entry->texelHeight : 1.0f;
}

TextureEntry* Texture_Preload(int id)
{
    return Texture_GetEntry(id);
}

TextureEntry* Texture_SetPriority(int id, int)
{
    return Texture_GetEntry(id);
}

void Texture_FlushAll(bool all)
{
    // Walks the list of GPU textures, not the table, so a texture without an id is reached too.
    for (GPUTexture* texture = GPUTexture_First(); texture != nullptr; texture = texture->next) {
        if (all || (texture->flags & GPUTEX_SCREEN) == 0)
            GPUTexture_Flush(texture);
    }
}

void Texture_ClearTable()
{
    for (int id = 0; id < s_textureTableCount; ++id)
        MemFree(s_table[id]);
    MemFree(s_table);
    s_table = nullptr;
    // The counts must drop with the pointer, so that the next Texture_AllocSlot allocates afresh
    // and ids start again at 0.
    s_textureTableCount = s_allocated = 0;
}

void Texture_FreeAll()
{
    // The surfaces go first: they reset the draw targets a game left set,
    // and the texture of a surface still drawn to would not be freed.
    g_RenderServices.freeAllSurfaces();
    for (int id = 0; id < s_textureTableCount; ++id) {
        if (s_table[id]->valid)
            GPUTexture_Free(s_table[id]->texture);
    }
    Texture_ClearTable();
}

int Texture_Count()
{
    return s_textureTableCount;
}
