// A pixel font drawn as a strip of equal cells (one per character, from the
// first character left to right) read into the glyph sheet a font record
// takes, so a hand-drawn font goes into the data file the same way as one
// rendered from a font file.
#pragma once

#include <cstdint>

#include "datafile/FontAtlas.h"

// Reads the PNG strip at path: characters first..last, each a cell of
// cellWidth x cellHeight with the given advance. The sheet keeps the strip's
// pixels (white glyphs stay white; their alpha is the coverage). False with
// the error filled when the file is no PNG, the range is empty or the strip
// is not exactly (last - first + 1) cells wide and one cell high.
bool PixelFont_Load(const char* path, int32_t first, int32_t last, int32_t cellWidth, int32_t cellHeight,
                    int32_t advance, FontAtlas* atlas, DescError* error);
