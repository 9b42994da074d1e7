// The glyph cache of a font made from a font file: one RGBA texture of the
// font's own, cut into equal cells, into which FreeType renders a glyph when
// a lookup first needs it. Cells are reused in the order they were taken
// (first taken, first reused); a lookup does not move a cell, it only renews
// its frame stamp.
//
// Invariants:
// - A glyph in a cell has the cell's position as its x and y; a glyph in no
//   cell has -1 and -1. A cell holds at most one glyph.
// - Taking a cell whose glyph was looked up in the current frame flushes the
//   vertex batch first, so quads already queued still sample the old image.
// - Nothing is written outside the cell being filled: a rendered bitmap
//   larger than its cell is clipped to it.
//
// Also the two settings shared by fonts made from files. Main thread only.
#pragma once

#include <cstdint>

struct FT_FaceRec_;
struct GPUTexture;
struct Glyph;

struct GlyphCacheCell {
    GlyphCacheCell* next = nullptr;
    GlyphCacheCell* previous = nullptr;
    Glyph* glyph = nullptr;
    int32_t x = 0, y = 0;
    int32_t frameStamp = 0;
};

struct GlyphCache {
    GlyphCacheCell* head = nullptr;  // taken most recently
    GlyphCacheCell* tail = nullptr;  // taken longest ago
    GPUTexture* texture = nullptr;
    int32_t textureId = -1;
    int32_t cellCount = 0;
    FT_FaceRec_* face = nullptr;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t gapX = 2, gapY = 2;

    // Makes the texture (cleared to white with alpha 0) and the cells: as
    // many as fit with a 2-pixel gap and margin, at most `wanted`, at least 1.
    void Init(int32_t width, int32_t height, FT_FaceRec_* fontFace, int32_t wanted);
    // Renders the glyph into the cell taken longest ago and returns it.
    GlyphCacheCell* Insert(Glyph* glyph, int32_t frame, bool antialiased);
    // Frees every cell and forgets the texture (the font frees it).
    void FreeCells();
};

// Bytes per pixel of a texture's internal format: 4 for 6, 7, 8 and 10; 2
// for 9 and 11; 1 for every other.
int32_t GPUTexture_BytesPerPixel(const GPUTexture* texture);

// Whether fonts made from files from now on are antialiased (default on).
void FreeType_SetAntialias(bool on);
bool FreeType_GetAntialias();
// The starting side of a new font's cache texture (default 1024). Stored as
// given; FreeType_CacheSide makes a usable side of it.
void FreeType_SetDynamicTextureSize(int32_t size);
int32_t FreeType_GetDynamicTextureSize();
// The cache texture's side for a font: the dynamic texture size made a
// positive power of two (a size below 1 gives the default, any other is
// rounded down, at most the largest texture side), halved while its area in
// cells of `cellArea` pixels stays above 4 x wanted.
int32_t FreeType_CacheSide(int64_t cellArea, int32_t wanted);

// Releases a face (a font's Clear).
void FreeType_DoneFace(FT_FaceRec_* face);
// The FreeType library of the font table: made on first use, released with
// the font table.
void FreeType_Shutdown();
