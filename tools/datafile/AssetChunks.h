// Image assets of a description and their chunks: texture pages (TXTR) and
// their entries (TPAG), backgrounds (BGND) and fonts (FONT), whose glyph
// sheet is rendered with FreeType from a font file when the font is added.
//
// Invariants of what is written:
// - TPAG stands before BGND and FONT, whose records name its entries by file
//   offset, and before TXTR, which the loader needs after it. Each entry is
//   22 bytes on a 4-byte boundary.
// - TXTR records are {flags, blob offset}, with the mip-map word between them
//   in a version-2 game; every blob starts on a 4-byte boundary.
// - A font's glyph records (seven 16-bit fields) follow its record, each on a
//   4-byte boundary, in ascending order of character.
// - None of these chunks is written for a description without such assets.
#pragma once

#include <cstdint>

#include "datafile/GameDescription.h"

struct FontAtlas;

// What the chunk writers need of the file being written.
class IAssetChunkOut {
public:
    virtual ~IAssetChunkOut() = default;
    virtual int32_t Size() const = 0;
    virtual void U32(uint32_t value) = 0;
    virtual void Bytes(const void* bytes, int32_t length) = 0;
    // A reference to a text of the string chunk (null: 0).
    virtual void Text(const char* text) = 0;
    virtual void Patch(int32_t at, uint32_t value) = 0;
};

// A relative file name as read from the description's folder (the name
// itself when absolute or when the description has no folder).
const char* Desc_SourcePath(GameDescription* game, const char* file);

// The whole file in a block the description keeps (its size in *size);
// null when it cannot be read.
const uint8_t* Desc_ReadFile(GameDescription* game, const char* path, int32_t* size);

// Adds a texture page of encoded image bytes (copied); its index.
int32_t Desc_AddTexture(GameDescription* game, const uint8_t* bytes, int32_t size);
// Adds an entry covering a whole width x height image on the texture; its
// index.
int32_t Desc_AddWholePageEntry(GameDescription* game, int32_t texture, int32_t width, int32_t height);

// Adds a font rendered from the font file (relative names are read from the
// description's folder): characters first..last at size points, its sheet a
// texture page of its own. Its index; -1 with the error filled when the file
// is no font or the range is empty.
int32_t Desc_AddFont(GameDescription* game, const char* name, const char* file, float size, bool bold, bool italic,
                     int32_t first, int32_t last, bool antialias, DescError* error);
// Adds a font whose glyph sheet is already made (a pixel font's strip, for
// one); its index, or -1 with the error filled.
int32_t Desc_AddFontAtlas(GameDescription* game, const char* name, const FontAtlas& atlas, float size, bool bold,
                          bool italic, int32_t first, int32_t last, bool antialias, DescError* error);
// Adds a background whose image is the PNG file; its index, or -1 with the
// error filled when the file is not a PNG that can be read.
int32_t Desc_AddBackground(GameDescription* game, const char* name, const char* file, DescError* error);
DescFont* Desc_GetFont(GameDescription* game, int32_t index);
DescBackground* Desc_GetBackground(GameDescription* game, int32_t index);

// The chunks' payloads. TPAG fills entryOffsets (one per page entry) with
// each entry's file offset for the chunks written after it.
bool TPAG_Write(const GameDescription* game, IAssetChunkOut* out, int32_t* entryOffsets, DescError* error);
bool TXTR_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
bool BGND_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error);
bool FONT_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error);
