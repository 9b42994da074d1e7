// Fonts of a description: glyph sheets rendered when a font is added, and
// the FONT chunk.
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "datafile/AssetChunks.h"
#include "datafile/FontAtlas.h"

namespace {

uint32_t FontChunkFloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// A null name, an absolute path, or any name when no source folder is set comes back as the same
// pointer, not copied. Otherwise the joined path is kept by the description, so the result
// outlives the local buffer: folder "art" and file "a.ttf" give "art/a.ttf".
const char* Desc_SourcePath(GameDescription* game, const char* file)
{
    if (file == nullptr || file[0] == '/' || game->sourceFolder == nullptr || game->sourceFolder[0] == 0)
        return file;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", game->sourceFolder, file);
    return Desc_Text(game, path);
}

// Adds a font from a sheet that is already rendered. Encoding comes first because it is the step
// that returns -1, so a failure there leaves no half-made font behind.
int32_t Desc_AddFontAtlas(GameDescription* game, const char* name, const FontAtlas& atlas, float size, bool bold,
                          bool italic, int32_t first, int32_t last, bool antialias, DescError* error)
{
    int32_t pngSize = 0;
    uint8_t* png = FontAtlas_EncodePNG(atlas, &pngSize);
    if (png == nullptr) {
        Desc_Fail(error, 0, "font %s: the glyph sheet could not be encoded", name != nullptr ? name : "");
        return -1;
    }
    const int32_t texture = Desc_AddTexture(game, png, pngSize);
    MemFree(png);
    // Zeroing the record matters: charset, yOffset and line are not set below and stay 0.
    DescFont font{};
    font.name = Desc_Text(game, name);
    font.fontName = Desc_Text(game, atlas.family);
    font.size = size;
    font.bold = bold;
    font.italic = italic;
    font.first = first;
    font.last = last;
    font.antialias = antialias ? 3 : 0;
    font.scaleX = 1.0f;
    font.scaleY = 1.0f;
    font.pageEntry = Desc_AddWholePageEntry(game, texture, atlas.width, atlas.height);
    // Taken before the glyphs are pushed, since the font owns one contiguous run. With 95 glyphs
    // already held and 10 in the atlas, the run is 95..104.
    font.firstGlyph = game->glyphs.Count();
    font.glyphCount = atlas.glyphs.Count();
    for (int32_t i = 0; i < atlas.glyphs.Count(); ++i) {
        const FontAtlasGlyph& g = atlas.glyphs[i];
        game->glyphs.Push(DescGlyph{g.character, g.x, g.y, g.width, g.height, g.advance, g.offset});
    }
    return game->fonts.Push(font);
}

// Resolves the file name, renders a temporary atlas and hands it to Desc_AddFontAtlas. The atlas
// frees its pixels on every return path.
int32_t Desc_AddFont(GameDescription* game, const char* name, const char* file, float size, bool bold, bool italic,
                     int32_t first, int32_t last, bool antialias, DescError* error)
{
    FontAtlas atlas;
    const char* path = Desc_SourcePath(game, file);
    if (path == nullptr) {
        Desc_Fail(error, 0, "font %s: no font file", name != nullptr ? name : "");
        return -1;
    }
    // F_OK tests existence only, so a file that exists but cannot be read is left for
    // FontAtlas_Render to report.
    if (access(path, F_OK) != 0) {
        Desc_Fail(error, 0, "font %s: the font file '%s' is missing", name != nullptr ? name : "", path);
        return -1;
    }
    if (!FontAtlas_Render(path, size, first, last, antialias, 1, 1, &atlas, error))
        return -1;
    return Desc_AddFontAtlas(game, name, atlas, size, bold, italic, first, last, antialias, error);
}

DescFont* Desc_GetFont(GameDescription* game, int32_t index)
{
    return game->fonts.At(index);
}

// Writes a count, a table of record offsets, then the records. On failure the bytes written so far
// stay in out, so the caller must not use them as a complete chunk.
bool FONT_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error)
{
    // Version 17 and above adds the yOffset word and fractional sizes. Below it a size of 10.5 is
    // cut to 10.
    const bool newLayout = game->header.formatVersion >= 17;
    const int32_t count = game->fonts.Count();
    out->U32(static_cast<uint32_t>(count));
    // Record positions are not known yet, so the table is filled with zeros and patched later. A
    // font without a name keeps its 0.
    const int32_t table = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    for (int32_t i = 0; i < count; ++i) {
        const DescFont& font = game->fonts[i];
        if (font.name == nullptr)
            continue;
        // A pageEntry of -1 passes this check and is written as offset 0 below.
        if (font.pageEntry >= game->pageEntries.Count() || font.firstGlyph < 0 ||
            font.firstGlyph + font.glyphCount > game->glyphs.Count())
            return Desc_Fail(error, font.line, "font '%s': page entry or glyphs outside the description", font.name);
        // These limits keep each value inside its part of the packed word; antialias stops at 254
        // because it is stored plus 1 in eight bits.
        if (font.first < 0 || font.first > 0xFFFF || font.charset < 0 || font.charset > 255 || font.antialias < 0 ||
            font.antialias > 254)
            return Desc_Fail(error, font.line, "font '%s': first, charset or antialias outside its field", font.name);
        out->Patch(table + 4 * i, static_cast<uint32_t>(out->Size()));
        out->Text(font.name);
        out->Text(font.fontName);
        // A size with a fraction is kept as its negated float in the newer
        // layout (the loader tells it by the sign bit).
        if (newLayout && font.size != std::floor(font.size))
            out->U32(FontChunkFloatBits(-font.size));
        else
            out->U32(static_cast<uint32_t>(static_cast<int32_t>(font.size)));
        out->U32(font.bold ? 1 : 0);
        out->U32(font.italic ? 1 : 0);
        // For first 32, charset 1 and antialias 3 the word is 0x04010020.
        out->U32(static_cast<uint32_t>(font.first) | static_cast<uint32_t>(font.charset) << 16 |
                 static_cast<uint32_t>(font.antialias + 1) << 24);
        out->U32(static_cast<uint32_t>(font.last));
        out->U32(font.pageEntry >= 0 ? static_cast<uint32_t>(entryOffsets[font.pageEntry]) : 0);
        out->U32(FontChunkFloatBits(font.scaleX));
        out->U32(FontChunkFloatBits(font.scaleY));
        if (newLayout)
            out->U32(static_cast<uint32_t>(font.yOffset));
        out->U32(static_cast<uint32_t>(font.glyphCount));
        // The glyphs repeat the scheme of the font table: zeros first, each patched when its glyph
        // is written.
        const int32_t offsets = out->Size();
        for (int32_t g = 0; g < font.glyphCount; ++g)
            out->U32(0);
        for (int32_t g = 0; g < font.glyphCount; ++g) {
            const DescGlyph& glyph = game->glyphs[font.firstGlyph + g];
            out->Patch(offsets + 4 * g, static_cast<uint32_t>(out->Size()));
            const int16_t fields[7] = {static_cast<int16_t>(glyph.character),
                                       glyph.x,
                                       glyph.y,
                                       glyph.width,
                                       glyph.height,
                                       glyph.advance,
                                       glyph.offset};
            // Seven fields fill 14 bytes; the last two stay zero and pad the record to 16.
            uint8_t bytes[16] = {};
            for (int f = 0; f < 7; ++f) {
                // Low byte first, whatever the host's byte order: 0x0141 is stored as 41 01.
                bytes[2 * f] = static_cast<uint8_t>(fields[f]);
                bytes[2 * f + 1] = static_cast<uint8_t>(static_cast<uint16_t>(fields[f]) >> 8);
            }
            out->Bytes(bytes, 16);
        }
    }
    return true;
}
