// Fonts made from a Debian font file: the cache texture's side and cell
// count, the checked dynamic texture size, glyphs rendered into their cell
// only, cells reused first taken first, the U+25AF stand-in and a missing
// file.
#include <gtest/gtest.h>

#include "../render/RenderTestSupport.h"
#include "data/FontFileSupport.h"
#include "data/Font.h"
#include "data/FreeTypeCache.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"

namespace {

constexpr uint32_t kClear = 0x00FFFFFFu;

class FreeTypeFontTest : public testing::Test {
protected:
    void TearDown() override
    {
        FreeType_SetDynamicTextureSize(1024);
        FreeType_SetAntialias(true);
    }
    FontFileDirectory folder;
};

TEST_F(FreeTypeFontTest, CacheSideIsAPositivePowerOfTwoHalvedWhileFourTimesTheCellsStillFit)
{
    struct Case {
        int32_t dynamicSize;
        int32_t cellArea;
        int32_t wanted;
        int32_t side;
    } cases[] = {
        {1024, 14 * 24, 100, 256},    // 1024 -> 512 -> 256 while the area in cells exceeds 400
        {1024, 14 * 24, 1000, 1024},  // already no more than 4000 cells
        {1000, 14 * 24, 1000, 512},   // not a power of two: rounded down first
        {0, 14 * 24, 1000, 1024},     // below 1: the default
        {-8, 14 * 24, 1000, 1024},
        {1 << 30, 14 * 24, 1 << 20, GPUTexture_GetMaxSize()},  // no larger than the device allows
        {3, 14 * 24, 1, 2},
        {1, 14 * 24, 1, 1},
    };
    for (const Case& c : cases) {
        FreeType_SetDynamicTextureSize(c.dynamicSize);
        EXPECT_EQ(FreeType_CacheSide(c.cellArea, c.wanted), c.side) << c.dynamicSize << " " << c.wanted;
    }
}

TEST_F(FreeTypeFontTest, DebianMonoFontGetsTheCacheItsMetricsAsk)
{
    // DejaVu Sans Mono at 12 points, 96 dpi: cells 10 x 19, 3259 characters
    // of its map up to U+FFFF (63 more lie beyond) plus the space glyph.
    struct Case {
        int32_t first, last;
        int32_t side;
        int32_t cells;
    } cases[] = {
        {32, 127, 256, 96},    // 96 wanted: 1024 -> 512 -> 256, 12 rows x 21 columns hold them
        {0, 300, 512, 256},    // last is held to 255: 256 wanted
        {65, 65, 1024, 3260},  // no range: one cell per glyph
    };
    for (const Case& c : cases) {
        CFontVT font;
        font.CreateFromFile("mono.ttf", 12.0f, false, false, c.first, c.last);
        EXPECT_EQ(font.GetGlyphCount(), 3260);
        EXPECT_EQ(font.GetLineHeight(), 19);
        EXPECT_EQ(font.GetLast(), c.last > 255 ? 255 : c.last);
        GlyphCache& cache = font.Cache();
        EXPECT_EQ(cache.cellWidth, 10);
        EXPECT_EQ(cache.cellHeight, 19);
        EXPECT_EQ(cache.textureWidth, c.side) << c.first << ".." << c.last;
        EXPECT_EQ(cache.textureHeight, c.side);
        EXPECT_EQ(cache.cellCount, c.cells) << c.first << ".." << c.last;
        EXPECT_EQ(font.GetOwnTexture(), cache.textureId);
        ASSERT_NE(cache.texture, nullptr);
        EXPECT_EQ(cache.texture->width, c.side);
    }
}

// Every pixel of the texture outside the rectangle is still clear.
void ExpectClearOutside(const GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    int32_t written = 0;
    for (int32_t row = 0; row < texture->height; ++row)
        for (int32_t column = 0; column < texture->width; ++column) {
            const bool inside = column >= x && column < x + width && row >= y && row < y + height;
            const uint32_t pixel = texture->pixels[static_cast<size_t>(row) * texture->width + column];
            if (!inside)
                ASSERT_EQ(pixel, kClear) << column << "," << row;
            else if (pixel != kClear)
                ++written;
        }
    EXPECT_GT(written, 0) << "the glyph left no coverage in its cell";
}

TEST_F(FreeTypeFontTest, GlyphIsRenderedIntoItsCellAndNowhereElse)
{
    CFontVT font;
    font.CreateFromFile("mono.ttf", 12.0f, false, false, 32, 127);
    const Glyph* glyph = font.FindGlyph(u'W');
    ASSERT_NE(glyph, nullptr);
    const GlyphCache& cache = font.Cache();
    // The cell just taken is at the head.
    EXPECT_EQ(glyph->x, cache.head->x);
    EXPECT_EQ(glyph->y, cache.head->y);
    ExpectClearOutside(cache.texture, glyph->x, glyph->y, cache.cellWidth, cache.cellHeight);
}

TEST_F(FreeTypeFontTest, GlyphLargerThanTheTextureIsClippedToIt)
{
    // A 16 x 16 texture with one cell of 10 x 19 at (2, 2): the glyph's lower
    // rows would fall past the texture's last row.
    FreeType_SetDynamicTextureSize(16);
    CFontVT font;
    font.CreateFromFile("mono.ttf", 12.0f, false, false, 65, 66);
    const GlyphCache& cache = font.Cache();
    ASSERT_EQ(cache.texture->width, 16);
    EXPECT_EQ(cache.cellCount, 1);
    for (char16_t c : {u'g', u'j', u'|', u'Q'}) {
        ASSERT_NE(font.FindGlyph(c), nullptr);
        for (int32_t column = 0; column < 16; ++column)
            EXPECT_EQ(cache.texture->pixels[column], kClear) << "top margin";
    }
}

TEST_F(FreeTypeFontTest, CellsAreReusedFirstTakenFirstAndLookupsDoNotMoveThem)
{
    // Two characters wanted: two cells.
    CFontVT font;
    font.CreateFromFile("mono.ttf", 12.0f, false, false, 65, 66);
    ASSERT_EQ(font.Cache().cellCount, 2);
    const Glyph* a = font.FindGlyph(u'A');
    const Glyph* b = font.FindGlyph(u'B');
    EXPECT_NE(a->x, b->x);
    const int16_t aX = a->x;
    EXPECT_EQ(font.FindGlyph(u'A')->x, aX);  // found again in its cell
    const Glyph* c = font.FindGlyph(u'C');
    EXPECT_EQ(a->x, -1);
    EXPECT_EQ(a->y, -1);
    EXPECT_EQ(c->x, aX);
    font.FindGlyph(u'B');  // looked up, but taken before C
    font.FindGlyph(u'D');
    EXPECT_EQ(b->x, -1);
    EXPECT_NE(c->x, -1);
    EXPECT_EQ(font.CellOf(font.FindGlyph(u'A'))->glyph->character, u'A');
}

TEST_F(FreeTypeFontTest, GlyphIsRenderedOncePerStayInItsCell)
{
    CFontVT font;
    font.CreateFromFile("mono.ttf", 12.0f, false, false, 65, 66);
    const Glyph* a = font.FindGlyph(u'A');
    const GlyphCache& cache = font.Cache();
    uint32_t* corner = cache.texture->pixels + static_cast<size_t>(a->y) * cache.texture->width + a->x;
    // A mark in the cell survives further lookups and measuring: nothing
    // renders the glyph again while it stays.
    *corner = 0x12345678u;
    font.FindGlyph(u'A');
    EXPECT_EQ(font.TextWidth(u"AAA"), 3 * a->advance);
    EXPECT_EQ(*corner, 0x12345678u);
    // Once evicted, the next lookup renders it afresh.
    font.FindGlyph(u'B');
    font.FindGlyph(u'C');
    const Glyph* again = font.FindGlyph(u'A');
    ASSERT_NE(again->x, -1);
    EXPECT_NE(cache.texture->pixels[static_cast<size_t>(again->y) * cache.texture->width + again->x], 0x12345678u);
}

TEST_F(FreeTypeFontTest, MissingCharacterIsDrawnAsTheWhiteRectangle)
{
    CFontVT font;
    font.CreateFromFile("mono.ttf", 12.0f, false, false, 32, 127);
    const Glyph* standIn = font.FindGlyph(0xFFFF);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->character, FONT_MISSING_GLYPH);
    EXPECT_NE(standIn->x, -1);
    EXPECT_EQ(font.GetGlyphAdvance(0xFFFF), font.GetGlyphAdvance(FONT_MISSING_GLYPH));
    EXPECT_EQ(font.TextWidth(u"\xFFFF\xFFFF"), 2 * font.GetGlyphAdvance(u'M'));
}

TEST_F(FreeTypeFontTest, CharactersBeyondTheBasicPlaneStandForNoOtherCharacter)
{
    // DejaVu Sans has U+10301 and U+1D55A besides U+0301 (a combining
    // accent, no advance) and without U+D55A.
    CFontVT font;
    font.CreateFromPath(kDebianSansFont, 12.0f);
    ASSERT_TRUE(font.IsFreeType());
    EXPECT_EQ(font.GetGlyphCount(), 5371) << "5370 characters up to U+FFFF and the space";
    const struct {
        char16_t asked;
        char16_t found;
        int32_t advance;
    } cases[] = {
        {0x0301, 0x0301, 0},
        {0xD55A, FONT_MISSING_GLYPH, 9},
        {u'W', u'W', 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.asked));
        const Glyph* glyph = font.FindGlyph(c.asked);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->character, c.found);
        EXPECT_EQ(glyph->advance, c.advance);
        EXPECT_NE(glyph->x, -1) << "rendered into a cell";
        EXPECT_EQ(font.CellOf(glyph), font.Cache().head);
    }
}

TEST_F(FreeTypeFontTest, TheRuntimesOwnFontComesFromAFullPathOutsideTheAreas)
{
    FreeType_SetAntialias(false);
    ConsoleCapture capture;
    CFontVT font;
    font.CreateFromPath(kDebianSansFont, 9.0f);
    ASSERT_TRUE(font.IsFreeType()) << capture.console.text;
    EXPECT_EQ(capture.console.text, "");
    EXPECT_EQ(font.GetAntialias(), 3) << "whatever the games' fonts are set to";
    EXPECT_EQ(font.GetLineHeight(), 14);
    EXPECT_EQ(font.Cache().cellCount, 224) << "characters 32 to 255";
    EXPECT_EQ(font.GetOwnTexture(), font.Cache().textureId);

    CFontVT missing;
    missing.CreateFromPath("/nowhere/font.ttf", 9.0f);
    EXPECT_FALSE(missing.IsFreeType());
    EXPECT_EQ(capture.console.text, "FreeType :: unable to find font file /nowhere/font.ttf\n");
}

TEST_F(FreeTypeFontTest, MissingFileGivesAFontThatMeasuresNothing)
{
    ConsoleCapture capture;
    CFontVT font;
    font.CreateFromFile("nothere.ttf", 12.0f, false, false, 32, 127);
    EXPECT_EQ(capture.console.text, "FreeType :: unable to find font file nothere.ttf\n");
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_FALSE(font.IsFreeType());
    EXPECT_EQ(font.TextWidth(u"abc"), 0);
    EXPECT_EQ(font.FindGlyph(u'a'), nullptr);
}

TEST_F(FreeTypeFontTest, UnusualSizesGiveAFontOrAMessageButNothingOutsideTheTexture)
{
    for (float size : {0.0f, -5.0f, 0.5f, 900.0f, 60000.0f}) {
        ConsoleCapture capture;
        CFontVT font;
        font.CreateFromFile("mono.ttf", size, false, false, 32, 127);
        if (!font.IsFreeType()) {
            EXPECT_NE(capture.console.text.find("FreeType :: error"), std::string::npos) << size;
            EXPECT_EQ(font.TextWidth(u"A"), 0);
            continue;
        }
        const GlyphCache& cache = font.Cache();
        EXPECT_GE(cache.cellCount, 1) << size;
        EXPECT_LE(cache.textureWidth, GPUTexture_GetMaxSize()) << size;
        EXPECT_NE(font.FindGlyph(u'W'), nullptr) << size;
        EXPECT_NE(font.FindGlyph(u'g'), nullptr) << size;
    }
}

TEST_F(FreeTypeFontTest, AntialiasSettingReachesOnlyFontsMadeAfterIt)
{
    CFontVT before;
    before.CreateFromFile("mono.ttf", 12.0f, false, false, 32, 127);
    FreeType_SetAntialias(false);
    CFontVT after;
    after.CreateFromFile("mono.ttf", 12.0f, false, false, 32, 127);
    EXPECT_EQ(before.GetAntialias(), 3);
    EXPECT_EQ(after.GetAntialias(), 0);
    // One-bit glyphs: full coverage or none.
    after.FindGlyph(u'O');
    const GPUTexture* texture = after.Cache().texture;
    for (int32_t i = 0; i < texture->width * texture->height; ++i) {
        const uint32_t alpha = texture->pixels[i] >> 24;
        ASSERT_TRUE(alpha == 0 || alpha == 255) << alpha;
    }
}

}  // namespace
