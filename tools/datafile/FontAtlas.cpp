// Glyph sheets rendered with FreeType and written as PNG with libpng.
#include "datafile/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datafile/PngEncode.h"

namespace {

// The limit for either side of a sheet. It is a power of two, so doubling a smaller width reaches
// it exactly.
constexpr int32_t kMaxSide = 4096;
constexpr int32_t kGap = 1;  // between cells, so filtering never bleeds

// FreeType measures in 1/64 pixel; this rounds up to whole pixels, so 64 gives 1 and 65 gives 2.
int32_t RoundUp(FT_Pos value)
{
    return static_cast<int32_t>((value + 63) >> 6);
}

// 300 gives 512, a power of two stays as it is, and anything below 2 gives 1.
int32_t PowerOfTwoAtLeast(int32_t n)
{
    int32_t side = 1;
    while (side < n)
        side *= 2;
    return side;
}

// A copy of one glyph's measures and bitmap. It is needed because FreeType reuses the face's
// single glyph slot at the next load. FontAtlas_Render frees the coverage at its end.
struct Rendered {
    uint16_t character;
    // In whole pixels; also the width of the glyph's cell in the sheet.
    int32_t advance;
    int32_t left, top;  // the bitmap's place in its cell
    int32_t width, rows;
    uint8_t* coverage;  // width x rows
};

// Closes FreeType on every return from FontAtlas_Render, including those where only the library
// was opened. The face goes first because closing the library destroys its faces too.
struct FaceHolder {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FaceHolder()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// The bitmap of the glyph just rendered as one coverage byte per pixel.
uint8_t* CoverageOf(const FT_Bitmap& bitmap)
{
    const size_t count = static_cast<size_t>(bitmap.width) * bitmap.rows;
    // A glyph without pixels, such as a space, still gets one byte, so the allocation is never of
    // size zero.
    uint8_t* coverage = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(count > 0 ? count : 1));
    const uint32_t pitch = static_cast<uint32_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (uint32_t r = 0; r < bitmap.rows; ++r) {
        // A negative pitch means the bottom row is stored first: of 5 rows, row 0 is then read
        // from stored row 4.
        const uint32_t stored = bitmap.pitch < 0 ? bitmap.rows - 1 - r : r;
        const uint8_t* row = bitmap.buffer + static_cast<size_t>(stored) * pitch;
        for (uint32_t c = 0; c < bitmap.width; ++c) {
            uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (row[c >> 3] >> (7 - (c & 7)) & 1) != 0 ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                value = row[c];
            coverage[static_cast<size_t>(r) * bitmap.width + c] = value;
        }
    }
    return coverage;
}

}  // namespace

bool FontAtlas_Render(const char* path, float size, int32_t first, int32_t last, bool antialias, int32_t minWidth,
                      int32_t minHeight, FontAtlas* atlas, DescError* error)
{
    // Characters are kept in 16 bits, in Rendered as in the atlas.
    if (first < 0 || last > 0xFFFF || last < first)
        return Desc_Fail(error, 0, "font %s: range %d..%d is not a range of 16-bit characters", path, first, last);
    FaceHolder holder;
    if (FT_Init_FreeType(&holder.library) != 0 || FT_New_Face(holder.library, path, 0, &holder.face) != 0)
        return Desc_Fail(error, 0, "font %s: not a font file FreeType can open", path);
    FT_Face face = holder.face;
    // The size is in points, passed as 1/64 points at 96 dpi: 12 becomes 768 and gives 16 pixels
    // to the em. It must be set before the metrics below are read, since they are scaled by it.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), 96, 96) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        return Desc_Fail(error, 0, "font %s: no Unicode map at size %g", path, static_cast<double>(size));
    snprintf(atlas->family, sizeof atlas->family, "%s", face->family_name != nullptr ? face->family_name : "");
    // The baseline's distance from the top of a cell, from which each bitmap's top is worked out.
    const int32_t ascender = RoundUp(face->size->metrics.ascender);
    atlas->lineHeight = RoundUp(face->size->metrics.height);

    DescList<Rendered> rendered;
    const FT_Int32 flags = FT_LOAD_RENDER | (antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    for (int32_t c = first; c <= last; ++c) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
        // Index 0 means the font lacks the character, which is then left out of the atlas. The
        // space is kept even so, taking its advance from glyph 0.
        if (index == 0 && c != 32)
            continue;
        // A glyph that fails to load is skipped like a missing one and does not fail the whole
        // font.
        if (FT_Load_Glyph(face, index, flags) != 0)
            continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // bitmap_top counts upwards from the baseline, cell rows downwards from the top: with an
        // ascender of 15 and a bitmap_top of 12, the bitmap starts at row 3.
        rendered.Push({static_cast<uint16_t>(c), RoundUp(face->glyph->advance.x), face->glyph->bitmap_left,
                       ascender - face->glyph->bitmap_top, static_cast<int32_t>(bitmap.width),
                       static_cast<int32_t>(bitmap.rows), CoverageOf(bitmap)});
    }

    // Cells left to right, a new row when the next does not fit; the sheet
    // widens until the rows fit its height.
    int32_t width = PowerOfTwoAtLeast(std::max(minWidth, 1));
    int32_t height = 0;
    // Only measures; nothing is drawn yet. The wrapping must stay the same as in the drawing loop
    // below, or cells would land outside the height found here.
    for (;;) {
        int32_t x = 0, y = 0;
        for (int32_t i = 0; i < rendered.Count(); ++i) {
            const int32_t cell = rendered[i].advance;
            // The gap is left out of the test, so a cell may end exactly at the right edge: at x
            // 246 a 10 pixel cell still fits a width of 256.
            if (x + cell > width) {
                x = 0;
                y += atlas->lineHeight + kGap;
            }
            x += cell + kGap;
        }
        height = PowerOfTwoAtLeast(std::max(y + atlas->lineHeight, std::max(minHeight, 1)));
        // Stops once the sheet is no taller than it is wide, or no taller than the rounded minimum
        // height. A 256 x 512 layout with a small minimum is tried again at 512 wide.
        if (height <= std::max(width, PowerOfTwoAtLeast(std::max(minHeight, 1))) || width >= kMaxSide)
            break;
        width *= 2;
    }
    // The width can exceed the limit from the start through minWidth, the height when the rows are
    // still too many at full width.
    bool ok = width <= kMaxSide && height <= kMaxSide;
    if (ok) {
        atlas->width = width;
        atlas->height = height;
        const size_t pixels = static_cast<size_t>(width) * height;
        atlas->pixels = static_cast<uint32_t*>(MEM_ALLOC(pixels * 4));
        // White with zero alpha: only the alpha varies across the sheet, so filtering at a glyph's
        // edge mixes in no dark colour.
        std::fill(atlas->pixels, atlas->pixels + pixels, 0x00FFFFFFu);
        int32_t x = 0, y = 0;
        for (int32_t i = 0; i < rendered.Count(); ++i) {
            const Rendered& glyph = rendered[i];
            if (x + glyph.advance > width) {
                x = 0;
                y += atlas->lineHeight + kGap;
            }
            // The bitmap inside its cell, clipped to it.
            for (int32_t r = 0; r < glyph.rows; ++r) {
                const int32_t ty = glyph.top + r;
                // Rows above or below the line height are dropped, so that a tall glyph cannot
                // draw into the neighbouring rows of cells.
                if (ty < 0 || ty >= atlas->lineHeight)
                    continue;
                for (int32_t c = 0; c < glyph.width; ++c) {
                    const int32_t tx = glyph.left + c;
                    if (tx < 0 || tx >= glyph.advance)
                        continue;
                    const uint8_t value = glyph.coverage[static_cast<size_t>(r) * glyph.width + c];
                    // Coverage becomes the alpha in the top byte: 128 gives 0x80FFFFFF.
                    atlas->pixels[static_cast<size_t>(y + ty) * width + x + tx] =
                        0x00FFFFFFu | static_cast<uint32_t>(value) << 24;
                }
            }
            // The narrowing of the position is lossless, as neither side exceeds 4096.
            atlas->glyphs.Push({glyph.character, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                static_cast<int16_t>(glyph.advance), static_cast<int16_t>(atlas->lineHeight),
                                static_cast<int16_t>(glyph.advance), 0});
            x += glyph.advance + kGap;
        }
    }
    // Runs before the size check returns, so the coverage is freed on failure too.
    for (int32_t i = 0; i < rendered.Count(); ++i)
        MemFree(rendered[i].coverage);
    if (!ok)
        return Desc_Fail(error, 0, "font %s: the glyphs of %d..%d do not fit a %d x %d sheet", path, first, last,
                         kMaxSide, kMaxSide);
    return true;
}

uint8_t* FontAtlas_EncodePNG(const FontAtlas& atlas, int32_t* size)
{
    return Png_EncodeRGBA(atlas.pixels, atlas.width, atlas.height, size);
}
