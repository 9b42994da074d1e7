// The table of textures carried inside the program (see EmbeddedTextures.h).
#include "render/EmbeddedTextures.h"

#include "render/GPUTexture.h"
#include "vm/BitOps.h"

namespace {

const uint8_t* s_embedded = nullptr;
int s_embeddedBytes = 0;
int s_embeddedCount = 0;

}  // namespace

bool EmbeddedTextures_Set(const uint8_t* table, int totalBytes)
{
    s_embedded = nullptr;
    s_embeddedBytes = 0;
    s_embeddedCount = 0;
    if (table == nullptr || totalBytes < 4)
        return false;
    const int32_t count = static_cast<int32_t>(ReadLittleEndian32(table));
    if (count < 0 || static_cast<int64_t>(count) * 8 + 4 > totalBytes)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t size = static_cast<int32_t>(ReadLittleEndian32(table + 4 + i * 8));
        const int32_t offset = static_cast<int32_t>(ReadLittleEndian32(table + 8 + i * 8));
        if (size < 0 || offset < 0 || static_cast<int64_t>(offset) + size > totalBytes)
            return false;
    }
    s_embedded = table;
    // The blobs lie after the header, so the table spans more than the sum
    // of their sizes: the whole table counts as inside.
    s_embeddedBytes = totalBytes;
    s_embeddedCount = count;
    return true;
}

GPUTexture* EmbeddedTextures_Create(int n)
{
    if (s_embedded == nullptr || n < 0 || n >= s_embeddedCount)
        return nullptr;
    const int32_t size = static_cast<int32_t>(ReadLittleEndian32(s_embedded + 4 + n * 8));
    const int32_t offset = static_cast<int32_t>(ReadLittleEndian32(s_embedded + 8 + n * 8));
    return GPUTexture_CreateFromBlob(s_embedded + offset, size, nullptr);
}

bool EmbeddedTextures_Contains(const void* pointer)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    return s_embedded != nullptr && p >= s_embedded && p < s_embedded + s_embeddedBytes;
}
