// TXTR: the data file's textures and the TPAG page indices that name them.
#include "data/TexturePages.h"

#include <cstring>

#include "data/CodeChunks.h"
#include "data/DataBlock.h"
#include "data/Header.h"
#include "data/TextureGroup.h"
#include "data/TextureGroup.h"
#include "debug/Console.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"

namespace {

int32_t* s_ids = nullptr;
int32_t s_count = 0;

// The page index of a TPAG entry: the last of its eleven 16-bit fields.
constexpr uint32_t kPageIndexAt = 20;

}  // namespace

void TexturePages_Free()
{
    for (int32_t i = 0; i < s_count; ++i) {
        if (s_ids[i] >= 0)
            Texture_Free(s_ids[i]);
    }
    MemFree(s_ids);
    s_ids = nullptr;
    s_count = 0;
}

int32_t TexturePages_TextureId(int32_t n)
{
    return n >= 0 && n < s_count ? s_ids[n] : -1;
}

int32_t TexturePages_Count()
{
    return s_count;
}

bool TXTR_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("TXTR");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    TexturePages_Free();
    s_ids = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * (count > 0 ? count : 1)));
    if (s_ids == nullptr)
        FatalOutOfMemory(sizeof(int32_t) * count);
    for (uint32_t i = 0; i < count; ++i)
        s_ids[i] = -1;
    s_count = static_cast<int32_t>(count);

    const uint32_t end = payload + length;
    const uint32_t recordSize = Header.version2 ? 12 : 8;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(offsets + 4 * i);
        if (record < payload || record > end - recordSize) {
            GameData_Fail("TXTR", "texture %u: record at 0x%x lies outside the chunk", i, record);
            return false;
        }
        const uint32_t flags = DataReader::RawU32(record);
        const uint32_t mips = Header.version2 ? DataReader::RawU32(record + 4) : 0;
        const uint32_t blob = DataReader::RawU32(record + recordSize - 4);
        if (blob < payload || blob >= end) {
            GameData_Fail("TXTR", "texture %u: image at 0x%x lies outside the chunk", i, blob);
            return false;
        }
        // The image may run to the chunk's end, never past it.
        const int id = Texture_CreateFromChunk(DataFile.base + blob, static_cast<int>(end - blob),
                                               static_cast<int>(flags & 1));
        s_ids[i] = id;
        GPUTexture* texture = Texture_GetGPUTexture(id);
        if (mips != 0 && texture != nullptr) {
            texture->extraLevels = static_cast<int32_t>(mips);
            texture->flags |= GPUTEX_MARKED_FOR_MIPS;
        }
    }

    for (int32_t e = 0; e < CodeChunks.texturePageCount; ++e) {
        const uint32_t entry = DataReader::RawU32(CodeChunks.texturePages + 4 * static_cast<uint32_t>(e));
        if (entry == 0)
            continue;
        int16_t page;
        memcpy(&page, DataFile.base + entry + kPageIndexAt, sizeof page);
        if (page >= 0 && static_cast<uint32_t>(page) < count) {
            const int16_t id = static_cast<int16_t>(s_ids[page] & 0xFFFF);
            memcpy(DataFile.base + entry + kPageIndexAt, &id, sizeof id);
        } else {
            DebugConsole->Output("what!!!!\n");
        }
    }
    TextureGroup_RemapTextures(s_ids, s_count);
    return true;
}
