// Pixel-font strips read into glyph sheets: cells copied pixel for pixel to
// their glyph's place, one record per character in order, proportional
// glyphs cut to their inked columns, and the strips that do not fit the
// stated cells refused with a message.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "datafile/FontAtlas.h"
#include "datafile/PixelFont.h"

namespace {

// Writes a strip as a PNG file of its own and gives the file's path.
std::string WritePNG(const FontAtlas& strip)
{
    int32_t size = 0;
    uint8_t* png = FontAtlas_EncodePNG(strip, &size);
    char path[] = "/tmp/pixelfont-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, png, static_cast<size_t>(size)), size);
    close(fd);
    MemFree(png);
    return path;
}

// Writes a strip of count cells of w x h; cell i has pixel (i % w, 0) set to
// a colour naming it.
std::string WriteStrip(int count, int w, int h)
{
    FontAtlas strip;
    strip.width = count * w;
    strip.height = h;
    strip.pixels = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(sizeof(uint32_t) * strip.width * strip.height));
    for (int i = 0; i < count; ++i)
        strip.pixels[i * w + (i % w)] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    return WritePNG(strip);
}

TEST(PixelFont, CellsBecomeGlyphsInCharacterOrder)
{
    const std::string path = WriteStrip(95, 6, 8);
    FontAtlas atlas;
    DescError error;
    ASSERT_TRUE(PixelFont_Load(path.c_str(), 32, 126, {6, 8, 6}, &atlas, &error)) << error.text;
    ASSERT_EQ(atlas.glyphs.Count(), 95);
    EXPECT_EQ(atlas.lineHeight, 8);
    for (int i = 0; i < 95; ++i) {
        const FontAtlasGlyph& glyph = atlas.glyphs[i];
        EXPECT_EQ(glyph.character, 32 + i);
        EXPECT_EQ(glyph.width, 6);
        EXPECT_EQ(glyph.height, 8);
        EXPECT_EQ(glyph.advance, 6);
        // The cell's marked pixel lands at the same place inside the glyph.
        const uint32_t pixel = atlas.pixels[static_cast<size_t>(glyph.y) * atlas.width + glyph.x + (i % 6)];
        EXPECT_EQ(pixel & 0xFFFFFF, static_cast<uint32_t>(i + 1)) << "glyph " << i;
        EXPECT_LE(glyph.x + glyph.width, atlas.width);
        EXPECT_LE(glyph.y + glyph.height, atlas.height);
    }
    EXPECT_EQ(atlas.width & (atlas.width - 1), 0) << "power-of-two sheet";
    EXPECT_EQ(atlas.height & (atlas.height - 1), 0);
    unlink(path.c_str());
}

// Cell i of a proportional strip inks columns i % 6 to i % 6 + i % 3 of one
// row; every fourth cell is left empty, as a space would be.
TEST(PixelFont, ProportionalGlyphsAreCutToTheirInkAndSpacedApart)
{
    constexpr int kCount = 12;
    FontAtlas strip;
    strip.width = kCount * 6;
    strip.height = 8;
    strip.pixels = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(sizeof(uint32_t) * strip.width * strip.height));
    for (int i = 0; i < kCount; ++i) {
        if (i % 4 == 0)
            continue;
        for (int column = i % 6; column <= i % 6 + i % 3 && column < 6; ++column)
            strip.pixels[static_cast<size_t>(i % 8) * strip.width + i * 6 + column] = 0xFF000000u | (i + 1);
    }
    const std::string path = WritePNG(strip);

    PixelFontCells cells{6, 8, 3};
    cells.proportional = true;
    cells.spacing = 2;
    FontAtlas atlas;
    DescError error;
    ASSERT_TRUE(PixelFont_Load(path.c_str(), 32, 32 + kCount - 1, cells, &atlas, &error)) << error.text;
    ASSERT_EQ(atlas.glyphs.Count(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const FontAtlasGlyph& glyph = atlas.glyphs[i];
        EXPECT_EQ(glyph.height, 8);
        EXPECT_EQ(glyph.offset, 0);
        if (i % 4 == 0) {
            EXPECT_EQ(glyph.width, 6) << "an empty cell stays whole";
            EXPECT_EQ(glyph.advance, 3) << "and advances as the space";
            continue;
        }
        const int left = i % 6;
        const int width = std::min(i % 3 + 1, 6 - left);
        EXPECT_EQ(glyph.width, width) << "glyph " << i;
        EXPECT_EQ(glyph.advance, width + 2) << "glyph " << i;
        // The glyph starts at its first inked column.
        const uint32_t pixel = atlas.pixels[static_cast<size_t>(glyph.y + i % 8) * atlas.width + glyph.x];
        EXPECT_EQ(pixel & 0xFFFFFF, static_cast<uint32_t>(i + 1)) << "glyph " << i;
        const uint32_t before = atlas.pixels[static_cast<size_t>(glyph.y + i % 8) * atlas.width + glyph.x - 1];
        EXPECT_EQ(before >> 24, 0u) << "glyph " << i;
    }
    unlink(path.c_str());
}

TEST(PixelFont, RefusesStripsThatDoNotFitTheirCells)
{
    const std::string path = WriteStrip(10, 6, 8);
    struct Case {
        int first, last, w, h, advance;
        const char* says;
    };
    const Case kCases[] = {
        {32, 40, 6, 8, 6, "must be 54x8, not 60x8"}, {32, 41, 5, 8, 6, "must be 50x8"},
        {32, 41, 6, 7, 6, "must be 60x7"},           {40, 32, 6, 8, 6, "empty character range"},
        {32, 41, 0, 8, 6, "out of range"},           {32, 41, 6, 8, -1, "advance -1"},
    };
    for (const Case& c : kCases) {
        FontAtlas atlas;
        DescError error;
        EXPECT_FALSE(PixelFont_Load(path.c_str(), c.first, c.last, {c.w, c.h, c.advance}, &atlas, &error));
        EXPECT_NE(std::string(error.text).find(c.says), std::string::npos) << error.text;
        EXPECT_EQ(atlas.glyphs.Count(), 0);
    }
    FontAtlas atlas;
    DescError error;
    EXPECT_FALSE(PixelFont_Load("/nonexistent/strip.png", 32, 41, {6, 8, 6}, &atlas, &error));
    EXPECT_NE(std::string(error.text).find("cannot open"), std::string::npos) << error.text;
    unlink(path.c_str());
}

}  // namespace
