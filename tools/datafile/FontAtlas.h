// A font's glyph sheet rendered at build time with FreeType from a font
// file: every character of a range that the font has, each in a cell as wide
// as its advance and as high as the line, packed row by row onto a sheet
// whose sides are powers of two. The glyph records are the runtime's seven
// 16-bit fields (character, x, y, width, height, advance, offset), so a font
// record or a built-in font takes them as they are.
//
// Pixels are 0xAABBGGRR: white, the glyph's coverage as alpha. Glyphs are in
// ascending order of character.
#pragma once

#include <cstdint>

#include "datafile/GameDescription.h"

struct FontAtlasGlyph {
    uint16_t character;
    int16_t x, y, width, height, advance, offset;
};

struct FontAtlas {
    FontAtlas() = default;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;
    ~FontAtlas() { MemFree(pixels); }

    int32_t width = 0, height = 0;
    uint32_t* pixels = nullptr;
    int32_t lineHeight = 0;
    char family[64] = {};  // the face's family name
    DescList<FontAtlasGlyph> glyphs;
};

// Renders the characters first..last of the font file at size points
// (96 dots per inch) onto a sheet at least minWidth x minHeight. False with
// the error filled when the file cannot be read as a font, the range is empty
// or the sheet would pass 4096 pixels a side.
bool FontAtlas_Render(const char* path, float size, int32_t first, int32_t last, bool antialias, int32_t minWidth,
                      int32_t minHeight, FontAtlas* atlas, DescError* error);
// The sheet as PNG bytes in a new memory-manager block, or null.
uint8_t* FontAtlas_EncodePNG(const FontAtlas& atlas, int32_t* size);
