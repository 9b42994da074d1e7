// TXTR: the data file's textures and the TPAG page indices that name them.
#include "data/TexturePages.h"

#include <cstring>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/CodeChunks.h"
#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "image/Image.h"
#include "data/TextureGroup.h"
#include "data/TextureGroup.h"
#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"

namespace {

// Turns the data file's image records into textures and can cut a single entry's image back out of
// a page. TXTR_Load creates one texture per record and remembers its id by record number, then
// uses that table to replace page numbers by ids in the texture-page entries and the texture
// groups. Both must therefore be loaded before it runs. TexturePages_ReadEntryImage works later
// from the rewritten entries, finding the page through the entry's texture id.
int32_t* s_ids = nullptr;
int32_t s_texturePagesCount = 0;

// The page index of a TPAG entry: the last of its eleven 16-bit fields.
constexpr uint32_t kPageIndexAt = 20;

}  // namespace

void TexturePages_Free()
{
    for (int32_t i = 0; i < s_texturePagesCount; ++i) {
        // Records that got no texture hold -1 and are skipped, which lets this clean up after a
        // load that stopped halfway.
        if (s_ids[i] >= 0)
            Texture_Free(s_ids[i]);
    }
    MemFree(s_ids);
    s_ids = nullptr;
    s_texturePagesCount = 0;
}

int32_t TexturePages_TextureId(int32_t n)
{
    return n >= 0 && n < s_texturePagesCount ? s_ids[n] : -1;
}

int32_t TexturePages_Count()
{
    return s_texturePagesCount;
}

bool TXTR_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("TXTR");
    uint32_t count = 0;
    uint32_t offsets = 0;
    // The list is checked before the old textures are freed, so a malformed list leaves the
    // previous ones in place.
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    TexturePages_Free();
    s_ids = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * (count > 0 ? count : 1)));
    if (s_ids == nullptr)
        FatalOutOfMemory(sizeof(int32_t) * count);
    // The ids start at -1 because the count is published before the textures exist, and a failure
    // below leaves the rest of the table unfilled.
    for (uint32_t i = 0; i < count; ++i)
        s_ids[i] = -1;
    s_texturePagesCount = static_cast<int32_t>(count);

    const uint32_t end = payload + length;
    // A version-2 record has an extra field between the flags and the image offset, so the offset
    // is always the last 4 bytes: at 8 there, at 4 otherwise.
    const uint32_t recordSize = g_IsVersion2Runtime ? 12 : 8;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(offsets + 4 * i);
        // With a payload at 1000, a length of 500 and 12-byte records, the last accepted record
        // starts at 1488, so its reads end at the chunk's end of 1500.
        if (record < payload || record > end - recordSize) {
            GameData_Fail("TXTR", "texture %u: record at 0x%x lies outside the chunk", i, record);
            return false;
        }
        const uint32_t flags = DataReader::RawU32(record);
        const uint32_t mips = g_IsVersion2Runtime ? DataReader::RawU32(record + 4) : 0;
        const uint32_t blob = DataReader::RawU32(record + recordSize - 4);
        if (blob < payload || blob >= end) {
            GameData_Fail("TXTR", "texture %u: image at 0x%x lies outside the chunk", i, blob);
            return false;
        }
        // The image may run to the chunk's end, never past it.
        const int id =
            Texture_CreateFromChunk(DataFile.base + blob, static_cast<int>(end - blob), static_cast<int>(flags & 1));
        s_ids[i] = id;
        GPUTexture* texture = Texture_GetGPUTexture(id);
        // The extra levels are only noted and flagged here, and only for a record that asks for
        // them.
        if (mips != 0 && texture != nullptr) {
            texture->extraLevels = static_cast<int32_t>(mips);
            texture->flags |= GPUTEX_MARKED_FOR_MIPS;
        }
    }

    // The entries are rewritten inside the loaded file data, so the page numbers are lost and a
    // second pass would misread ids as page numbers. An entry whose page is out of range keeps its
    // value and gets a console line.
    for (int32_t e = 0; e < CodeChunks.texturePageCount; ++e) {
        const uint32_t entry = DataReader::RawU32(CodeChunks.texturePages + 4 * static_cast<uint32_t>(e));
        if (entry == 0)
            continue;
        int16_t page;
        // Copying by bytes avoids relying on the alignment of the entry's address.
        memcpy(&page, DataFile.base + entry + kPageIndexAt, sizeof page);
        if (page >= 0 && static_cast<uint32_t>(page) < count) {
            const int16_t id = static_cast<int16_t>(s_ids[page] & 0xFFFF);
            memcpy(DataFile.base + entry + kPageIndexAt, &id, sizeof id);
        } else {
            DebugConsole->Output("what!!!!\n");
        }
    }
    // Comes last because it needs the finished id table.
    TextureGroup_RemapTextures(s_ids, s_texturePagesCount);
    return true;
}

// The caller owns the returned image. When null is returned, *scale has not been written.
CBitmap32* TexturePages_ReadEntryImage(const TexturePageEntry* entry, int32_t* scale)
{
    const TextureEntry* page = entry != nullptr ? Texture_GetEntry(entry->texture) : nullptr;
    if (page == nullptr || page->texture == nullptr)
        return nullptr;
    const GPUTexture* texture = page->texture;
    const uint8_t* pixels = nullptr;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    bool decoded = false;
    // The CPU copy is preferred, as it saves decoding the whole page for one entry.
    if (texture->pixels != nullptr) {
        pixels = reinterpret_cast<const uint8_t*>(texture->pixels);
        pageWidth = texture->width;
        pageHeight = texture->height;
    } else if (texture->blob != nullptr) {
        FreeDecodedPNG();  // a record left from before would be handed back
        pixels = DecodePNG(texture->blob, texture->blobSize, &pageWidth, &pageHeight, false);
        decoded = true;
    }
    if (pixels == nullptr) {
        if (decoded)
            FreeDecodedPNG();
        return nullptr;
    }
    // The factor the page copy was scaled down by; an entry wider than its
    // crop (a factor of 0) or of width 0 is taken as unscaled.
    int32_t s = entry->width > 0 ? entry->cropWidth / entry->width : 1;
    if (s < 1)
        s = 1;
    if (scale != nullptr)
        *scale = s;
    // The original size and offsets are unscaled, so they are divided to match the page. A crop
    // width of 256 over a page width of 128 gives 2; an original width of 300 then becomes 150 and
    // an x offset of 20 becomes 10. The factor comes from the widths alone and serves the heights
    // too.
    const int32_t width = entry->originalWidth / s;
    const int32_t height = entry->originalHeight / s;
    TBitmap* bitmap = TBitmap::Create();
    bitmap->SetWidth(width > 0 ? width : 0);
    bitmap->SetHeight(height > 0 ? height : 0);
    uint8_t* rows = nullptr;
    int32_t stride = 0;
    bitmap->GetScanLine(0, &rows, &stride);
    const int32_t atX = entry->xOffset / s;
    const int32_t atY = entry->yOffset / s;
    // When no scan line is handed out, rows stays null and nothing is copied.
    for (int32_t row = 0; rows != nullptr && row < entry->height; ++row) {
        const int32_t sy = entry->y + row;
        const int32_t dy = atY + row;
        // Rows and columns are tested one by one against both the page and the image, so an entry
        // that hangs over an edge is clipped, not refused. With an image width of 150 and an
        // offset of 10, column 140 lands on 150 and is dropped.
        if (sy < 0 || sy >= pageHeight || dy < 0 || dy >= height)
            continue;
        for (int32_t column = 0; column < entry->width; ++column) {
            const int32_t sx = entry->x + column;
            const int32_t dx = atX + column;
            if (sx < 0 || sx >= pageWidth || dx < 0 || dx >= width)
                continue;
            // Page rows are packed at 4 bytes per pixel with no padding, while the bitmap has a
            // stride of its own.
            memcpy(rows + static_cast<size_t>(dy) * stride + static_cast<size_t>(dx) * 4,
                   pixels + (static_cast<size_t>(sy) * pageWidth + sx) * 4, 4);
        }
    }
    // The decoded page is released only now, because pixels pointed into it during the copy.
    if (decoded)
        FreeDecodedPNG();
    CBitmap32* image = new CBitmap32();
    image->ConvertWithAlpha(bitmap, false, false);
    delete bitmap;
    return image;
}
