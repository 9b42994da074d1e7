// A pixel font drawn as a strip of equal cells (one per character, from the
// first character left to right) read into the glyph sheet a font record
// takes, so a hand-drawn font goes into the data file the same way as one
// rendered from a font file.
#pragma once

#include <cstdint>

#include "datafile/FontAtlas.h"

// How a strip's cells become glyphs. With fixed cells every glyph is its
// whole cell and advances `advance`. A proportional font's glyphs are cut to
// the columns their pixels use and advance that width plus `spacing`; a cell
// with no pixel (the space) stays whole and advances `advance`.
struct PixelFontCells {
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t advance = 0;
    bool proportional = false;
    int32_t spacing = 1;
};

// Reads the PNG strip at path: characters first..last, each a cell of the
// given size. The sheet keeps the strip's pixels (white glyphs stay white;
// their alpha is the coverage). False with the error filled when the file is
// no PNG, the range is empty or the strip is not exactly (last - first + 1)
// cells wide and one cell high.
bool PixelFont_Load(const char* path, int32_t first, int32_t last, const PixelFontCells& cells, FontAtlas* atlas,
                    DescError* error);
