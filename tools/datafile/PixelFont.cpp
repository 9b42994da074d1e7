// Pixel-font strips read with libpng into a glyph sheet.
#include "datafile/PixelFont.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

// Turns a PNG strip of equal cells into a glyph sheet and its glyph records. The arguments and the
// image size are checked first, then libpng decodes the strip into a temporary RGBA buffer, and
// the cells are copied from there into a new sheet 16 cells wide. One glyph is pushed per cell,
// cut to its inked columns for a proportional font. The failing returns all come before the old
// sheet is freed, so a failed load leaves the atlas as it was.
struct FileCloser {
    FILE* file;
    ~FileCloser()
    {
        if (file != nullptr)
            fclose(file);
    }
};

int32_t PixelFontPowerOfTwoAtLeast(int32_t n)
{
    // An n of 1 or less gives 1 and an exact power of two is kept: 144 gives 256, and 256 stays
    // 256.
    int32_t side = 1;
    while (side < n)
        side *= 2;
    return side;
}

// The columns of one cell that hold a pixel with any alpha: the first of
// them and how many from there to the last. False for an empty cell.
bool InkedColumns(const uint32_t* strip, uint32_t stripWidth, int32_t cellX, int32_t cellWidth, int32_t cellHeight,
                  int32_t* left, int32_t* width)
{
    // Both start outside the cell, so the first inked pixel sets both, and a last still at -1
    // after the scan means there was no ink.
    int32_t first = cellWidth;
    int32_t last = -1;
    for (int32_t row = 0; row < cellHeight; ++row) {
        const uint32_t* line = strip + static_cast<size_t>(row) * stripWidth + cellX;
        for (int32_t column = 0; column < cellWidth; ++column) {
            // The RGBA format stores alpha as the fourth byte, which is the top byte of the word
            // on a little-endian machine.
            if ((line[column] >> 24) == 0)
                continue;
            first = column < first ? column : first;
            last = column > last ? column : last;
        }
    }
    if (last < 0)
        return false;
    *left = first;
    *width = last - first + 1;
    return true;
}

}  // namespace

bool PixelFont_Load(const char* path, int32_t first, int32_t last, const PixelFontCells& cells, FontAtlas* atlas,
                    DescError* error)
{
    const int32_t cellWidth = cells.cellWidth;
    const int32_t cellHeight = cells.cellHeight;
    // The upper bound is there because a glyph stores its character in 16 bits.
    if (first < 0 || last < first || last > 0xFFFF)
        return Desc_Fail(error, 0, "pixel font '%s': empty character range %d..%d", path, first, last);
    if (cellWidth < 1 || cellHeight < 1 || cellWidth > 256 || cellHeight > 256)
        return Desc_Fail(error, 0, "pixel font '%s': cell %dx%d out of range", path, cellWidth, cellHeight);
    if (cells.advance < 0 || cells.advance > 256 || cells.spacing < 0 || cells.spacing > 256)
        return Desc_Fail(error, 0, "pixel font '%s': advance %d or spacing %d out of range", path, cells.advance,
                         cells.spacing);
    // The stream has to stay open until png_image_finish_read returns, since the rows are read
    // from it there; the guard closes it on whichever return follows.
    FileCloser file{fopen(path, "rb")};
    if (file.file == nullptr)
        return Desc_Fail(error, 0, "pixel font '%s': cannot open the file", path);
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.file))
        return Desc_Fail(error, 0, "pixel font '%s': not a PNG file", path);
    const int32_t count = last - first + 1;
    if (static_cast<int64_t>(image.width) != static_cast<int64_t>(count) * cellWidth ||
        static_cast<int32_t>(image.height) != cellHeight) {
        // This releases libpng's internal state but leaves the struct's own fields, so the message
        // below can still print the width and height.
        png_image_free(&image);
        return Desc_Fail(error, 0, "pixel font '%s': a strip of %d cells of %dx%d must be %dx%d, not %ux%u", path,
                         count, cellWidth, cellHeight, count * cellWidth, cellHeight, image.width, image.height);
    }
    image.format = PNG_FORMAT_RGBA;
    const size_t stripPixels = static_cast<size_t>(image.width) * image.height;
    uint32_t* strip = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(sizeof(uint32_t) * stripPixels));
    if (!png_image_finish_read(&image, nullptr, strip, 0, nullptr)) {
        MemFree(strip);
        png_image_free(&image);
        return Desc_Fail(error, 0, "pixel font '%s': %s", path, image.message);
    }

    // Cells packed row by row on a square-ish power-of-two sheet, one pixel
    // apart so filtering never bleeds between glyphs.
    constexpr int32_t columns = 16;
    const int32_t rows = (count + columns - 1) / columns;
    // The extra pixel per cell counts towards the limit: cells 255 wide need 16 * 256 = 4096 and
    // fit, while 256 wide need 4112, round up to 8192 and are refused below.
    const int32_t width = PixelFontPowerOfTwoAtLeast(columns * (cellWidth + 1));
    const int32_t height = PixelFontPowerOfTwoAtLeast(rows * (cellHeight + 1));
    if (width > 4096 || height > 4096) {
        MemFree(strip);
        png_image_free(&image);
        return Desc_Fail(error, 0, "pixel font '%s': the sheet would pass 4096 pixels a side", path);
    }
    MemFree(atlas->pixels);
    atlas->pixels = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(sizeof(uint32_t) * static_cast<size_t>(width) * height));
    atlas->width = width;
    atlas->height = height;
    atlas->lineHeight = cellHeight;
    for (int32_t i = 0; i < count; ++i) {
        // With 8x8 cells, glyph 17 lands in column 1 of row 1, at x 9 and y 9.
        const int32_t x = (i % columns) * (cellWidth + 1);
        const int32_t y = (i / columns) * (cellHeight + 1);
        for (int32_t row = 0; row < cellHeight; ++row) {
            const uint32_t* from = strip + static_cast<size_t>(row) * image.width + i * cellWidth;
            memcpy(atlas->pixels + static_cast<size_t>(y + row) * width + x, from, sizeof(uint32_t) * cellWidth);
        }
        // These whole-cell values stand for fixed cells and for empty ones, where InkedColumns
        // leaves them untouched. Ink in columns 2 to 5 with a spacing of 1 gives left 2, width 4
        // and advance 5.
        int32_t inkLeft = 0;
        int32_t inkWidth = cellWidth;
        int32_t advance = cells.advance;
        if (cells.proportional &&
            InkedColumns(strip, image.width, i * cellWidth, cellWidth, cellHeight, &inkLeft, &inkWidth))
            advance = inkWidth + cells.spacing;
        FontAtlasGlyph glyph;
        glyph.character = static_cast<uint16_t>(first + i);
        glyph.x = static_cast<int16_t>(x + inkLeft);
        glyph.y = static_cast<int16_t>(y);
        glyph.width = static_cast<int16_t>(inkWidth);
        glyph.height = static_cast<int16_t>(cellHeight);
        glyph.advance = static_cast<int16_t>(advance);
        glyph.offset = 0;
        atlas->glyphs.Push(glyph);
    }
    MemFree(strip);
    png_image_free(&image);
    return true;
}
