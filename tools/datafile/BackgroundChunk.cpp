// Backgrounds of a description: a PNG file each, and the BGND chunk.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "datafile/AssetChunks.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

int32_t Desc_AddBackground(GameDescription* game, const char* name, const char* file, DescError* error)
{
    const char* path = Desc_SourcePath(game, file);
    FILE* in = path != nullptr ? fopen(path, "rb") : nullptr;
    if (in == nullptr) {
        Desc_Fail(error, 0, "background %s: cannot open '%s'", name != nullptr ? name : "",
                  path != nullptr ? path : "");
        return -1;
    }
    DescList<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
        for (size_t i = 0; i < got; ++i)
            bytes.Push(buffer[i]);
    fclose(in);
    // The size from the PNG's header chunk, which comes first.
    if (bytes.Count() < 24 || memcmp(bytes.Data(), kPngSignature, 8) != 0 ||
        memcmp(bytes.Data() + 12, "IHDR", 4) != 0) {
        Desc_Fail(error, 0, "background %s: '%s' is not a PNG image", name != nullptr ? name : "", path);
        return -1;
    }
    const uint32_t width = BigEndian(bytes.Data() + 16);
    const uint32_t height = BigEndian(bytes.Data() + 20);
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) {
        Desc_Fail(error, 0, "background %s: a %u x %u image does not fit a page entry", name != nullptr ? name : "",
                  width, height);
        return -1;
    }
    const int32_t texture = Desc_AddTexture(game, bytes.Data(), bytes.Count());
    DescBackground background{};
    background.name = Desc_Text(game, name);
    background.pageEntry =
        Desc_AddWholePageEntry(game, texture, static_cast<int32_t>(width), static_cast<int32_t>(height));
    return game->backgrounds.Push(background);
}

DescBackground* Desc_GetBackground(GameDescription* game, int32_t index)
{
    return game->backgrounds.At(index);
}

bool BGND_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error)
{
    const int32_t count = game->backgrounds.Count();
    out->U32(static_cast<uint32_t>(count));
    const int32_t table = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    for (int32_t i = 0; i < count; ++i) {
        const DescBackground& background = game->backgrounds[i];
        if (background.name == nullptr)
            continue;
        if (background.pageEntry >= game->pageEntries.Count())
            return Desc_Fail(error, background.line, "background '%s': no page entry %d", background.name,
                             background.pageEntry);
        const bool tileset = game->header.version2Runtime && background.tileCount > 0;
        if (tileset && (background.framesPerTile < 1 || background.columns < 1))
            return Desc_Fail(error, background.line, "background '%s': a tileset needs frames and columns",
                             background.name);
        out->Patch(table + 4 * i, static_cast<uint32_t>(out->Size()));
        out->Text(background.name);
        out->U32(background.transparent ? 1 : 0);
        out->U32(background.smooth ? 1 : 0);
        out->U32(background.preload ? 1 : 0);
        out->U32(background.pageEntry >= 0 ? static_cast<uint32_t>(entryOffsets[background.pageEntry]) : 0);
        out->U32(tileset ? 2 : 0);
        if (!tileset)
            continue;
        for (int32_t value : {background.tileWidth, background.tileHeight, background.borderX, background.borderY,
                              background.columns, background.framesPerTile, background.tileCount, 0})
            out->U32(static_cast<uint32_t>(value));
        out->U32(static_cast<uint32_t>(static_cast<uint64_t>(background.frameTime)));
        out->U32(static_cast<uint32_t>(static_cast<uint64_t>(background.frameTime) >> 32));
        // Every animation frame of tile t shows tile t.
        for (int32_t t = 0; t < background.tileCount; ++t)
            for (int32_t f = 0; f < background.framesPerTile; ++f)
                out->U32(static_cast<uint32_t>(t));
    }
    return true;
}
