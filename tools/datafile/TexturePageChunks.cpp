// Texture pages and their entries: the TPAG and TXTR chunks.
#include <cstring>

#include "datafile/AssetChunks.h"

namespace {

// Stores texture pages and the rectangles that refer to them, then writes both as chunks led by
// offset tables. Page entries name textures by index, and TPAG_Write checks those indices. It also
// fills the caller's entryOffsets, one element per page entry, which later chunk writers use to
// refer to entries. Padding follows the output's current size, so 22 bytes written from an aligned
// position gain two zeros.
void Pad4(IAssetChunkOut* out)
{
    static const uint8_t kZeros[4] = {};
    if (out->Size() % 4 != 0)
        out->Bytes(kZeros, 4 - out->Size() % 4);
}

}  // namespace

int32_t Desc_AddTexture(GameDescription* game, const uint8_t* bytes, int32_t size)
{
    // An empty texture still gets a one-byte block, so ownedBlocks has a block to hold in each
    // case.
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(size > 0 ? size : 1)));
    if (size > 0)
        memcpy(copy, bytes, static_cast<size_t>(size));
    game->ownedBlocks.Push(copy);
    return game->textures.Push(DescTexture{copy, size});
}

int32_t Desc_AddWholePageEntry(GameDescription* game, int32_t texture, int32_t width, int32_t height)
{
    // The fields are 16-bit, so width, height and texture index must not exceed 32767.
    const auto w = static_cast<int16_t>(width);
    const auto h = static_cast<int16_t>(height);
    return game->pageEntries.Push(DescPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture)});
}

bool TPAG_Write(const GameDescription* game, IAssetChunkOut* out, int32_t* entryOffsets, DescError* error)
{
    const int32_t count = game->pageEntries.Count();
    out->U32(static_cast<uint32_t>(count));
    const int32_t table = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    for (int32_t i = 0; i < count; ++i) {
        const DescPageEntry& entry = game->pageEntries[i];
        if (entry.texture < 0 || entry.texture >= game->textures.Count())
            return Desc_Fail(error, 0, "texture page entry %d: no texture page %d", i, entry.texture);
        entryOffsets[i] = out->Size();
        out->Patch(table + 4 * i, static_cast<uint32_t>(out->Size()));
        const int16_t fields[11] = {
            entry.x,         entry.y,          entry.width,         entry.height,         entry.xOffset, entry.yOffset,
            entry.cropWidth, entry.cropHeight, entry.originalWidth, entry.originalHeight, entry.texture};
        uint8_t bytes[22];
        for (int f = 0; f < 11; ++f) {
            // Low byte first whatever the host's byte order: 300 (0x012C) becomes 2C 01, and -1
            // becomes FF FF.
            bytes[2 * f] = static_cast<uint8_t>(fields[f]);
            bytes[2 * f + 1] = static_cast<uint8_t>(static_cast<uint16_t>(fields[f]) >> 8);
        }
        out->Bytes(bytes, 22);
        Pad4(out);
    }
    return true;
}

bool TXTR_Write(const GameDescription* game, IAssetChunkOut* out, DescError*)
{
    const int32_t count = game->textures.Count();
    const bool version2 = game->header.version2Runtime;
    out->U32(static_cast<uint32_t>(count));
    const int32_t table = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    // Positions of the blob offset words, kept because the blobs follow after all the heads and
    // their offsets are unknown until then.
    DescList<int32_t> blobWords;
    for (int32_t i = 0; i < count; ++i) {
        out->Patch(table + 4 * i, static_cast<uint32_t>(out->Size()));
        out->U32(0);  // flags
        if (version2)
            out->U32(0);  // no generated mip-maps
        blobWords.Push(out->Size());
        out->U32(0);
    }
    for (int32_t i = 0; i < count; ++i) {
        // Padding must come before the patch, or the stored offset would point at the zeros
        // instead of the blob.
        Pad4(out);
        out->Patch(blobWords[i], static_cast<uint32_t>(out->Size()));
        out->Bytes(game->textures[i].bytes, game->textures[i].size);
    }
    return true;
}
