// Pixel-font strips read with libpng into a glyph sheet.
#include "datafile/PixelFont.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

struct FileCloser {
    FILE* file;
    ~FileCloser()
    {
        if (file != nullptr)
            fclose(file);
    }
};

int32_t PowerOfTwoAtLeast(int32_t n)
{
    int32_t side = 1;
    while (side < n)
        side *= 2;
    return side;
}

}  // namespace

bool PixelFont_Load(const char* path, int32_t first, int32_t last, int32_t cellWidth, int32_t cellHeight,
                    int32_t advance, FontAtlas* atlas, DescError* error)
{
    if (first < 0 || last < first || last > 0xFFFF)
        return Desc_Fail(error, 0, "pixel font '%s': empty character range %d..%d", path, first, last);
    if (cellWidth < 1 || cellHeight < 1 || cellWidth > 256 || cellHeight > 256)
        return Desc_Fail(error, 0, "pixel font '%s': cell %dx%d out of range", path, cellWidth, cellHeight);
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
    const int32_t width = PowerOfTwoAtLeast(columns * (cellWidth + 1));
    const int32_t height = PowerOfTwoAtLeast(rows * (cellHeight + 1));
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
        const int32_t x = (i % columns) * (cellWidth + 1);
        const int32_t y = (i / columns) * (cellHeight + 1);
        for (int32_t row = 0; row < cellHeight; ++row) {
            const uint32_t* from = strip + static_cast<size_t>(row) * image.width + i * cellWidth;
            memcpy(atlas->pixels + static_cast<size_t>(y + row) * width + x, from, sizeof(uint32_t) * cellWidth);
        }
        FontAtlasGlyph glyph;
        glyph.character = static_cast<uint16_t>(first + i);
        glyph.x = static_cast<int16_t>(x);
        glyph.y = static_cast<int16_t>(y);
        glyph.width = static_cast<int16_t>(cellWidth);
        glyph.height = static_cast<int16_t>(cellHeight);
        glyph.advance = static_cast<int16_t>(advance);
        glyph.offset = 0;
        atlas->glyphs.Push(glyph);
    }
    MemFree(strip);
    png_image_free(&image);
    return true;
}
