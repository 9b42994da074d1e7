// Text drawn on Mesa and read back: glyph quads from a font's sheet with the
// pen moving by each advance, horizontal and vertical alignment, and a
// FreeType font whose cache cell, used earlier in the frame, is taken for
// another glyph only after the batch has drawn the quads that sample it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../render/RenderTestSupport.h"
#include "data/FontFileSupport.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/Font.h"
#include "data/FontTable.h"
#include "data/FreeTypeCache.h"
#include "image/Image.h"
#include "console/Console.h"
#include "draw/TextDefaultFont.h"
#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "draw/Text.h"
#include "render/DrawState.h"
#include "render/GraphicsView.h"
#include "render/RenderServices.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/MainLoop.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace text_drawing_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

class TextDrawingTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        ClearScreen();
        Draw_SetColour(0xFFFFFFFFu);
        Draw_SetAlpha(1.0f);
        Draw_StoreDepth(0.0f);
        Graphics_SetVisibleRegion(0, 0, kWidth, kHeight, 0);
        Graphics_MarkCullRectDirty();
        Sprite_Reset();
        Font_Reset();
        // Version-1 games take their default font's sheet from the program's
        // built-in images.
        ASSERT_TRUE(EmbeddedTextures_Set(EmbeddedTextureData_Table(), EmbeddedTextureData_Size()));
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        Text_Shutdown();
        Font_FreeAll();
        Sprite_FreeAll();
        for (int id : textures)
            Texture_Free(id);
        GpuTest::TearDown();
    }
    // A 256 x 128 sheet: columns 0-3 red (glyph 'A', 4 x 8), columns 8-14
    // green (glyph 'B', 7 x 8), columns 16-23 white (glyph 'C', 8 x 8), the
    // rest transparent.
    int SheetTexture()
    {
        std::vector<uint32_t> pixels(256 * 128, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 4; ++x)
                pixels[y * 256 + x] = kRed;
            for (int x = 8; x < 15; ++x)
                pixels[y * 256 + x] = kGreen;
            for (int x = 16; x < 24; ++x)
                pixels[y * 256 + x] = 0xFFFFFFFFu;
        }
        const int id = Texture_CreateFromPixels(256, 128, pixels.data(), 256 * 128 * 4);
        textures.push_back(id);
        return id;
    }
    // Characters 'A' and 'B' over the sheet.
    void MakeSheetFont(CFontVT* font)
    {
        const uint8_t table[] = {0, 0, 4, 8, 8, 0, 7, 8, 16, 0, 8, 8};
        font->CreateDefaultFromTable(table, 'A', 'C', SheetTexture());
    }
    std::vector<int> textures;
};

// The current font: a sprite font whose one glyph 'A' is a frame of
// width x height in the colour (red unless given).
int32_t SetRedFont(int32_t width, int32_t height, uint32_t colour = 0x0000FF)
{
    const int32_t sprite = Sprite_AddEmpty();
    CBitmap32 frame(width, height, colour);
    TBitmap* image = frame.ToBitmap();
    Sprite_Get(sprite)->CreateFromBitmap(image, false, false, false, false, 0, 0, true);
    delete image;
    const int32_t font = Font_AddSpriteExt(sprite, "A", false, 0);
    Text_SetFont(font);
    return font;
}

TEST_F(TextDrawingTest, GlyphsComeFromTheSheetAndThePenMovesByEachAdvance)
{
    CFontVT font;
    MakeSheetFont(&font);
    font.DrawText(10, 10, u"AB", 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 11, 12), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 15, 12), kGreen);  // B starts at 10 + 4
    EXPECT_EQ(PixelAt(ScreenCopy(), 19, 16), kGreen);
    EXPECT_EQ(PixelAt(ScreenCopy(), 22, 12), kBlack);  // past B's 7 columns
    EXPECT_EQ(PixelAt(ScreenCopy(), 12, 20), kBlack);  // below the 8 rows
}

TEST_F(TextDrawingTest, RotatedLineRunsUpTheScreenAtNinetyDegrees)
{
    CFontVT font;
    MakeSheetFont(&font);
    // Counter-clockwise: the glyph's width runs up from (30, 30), its
    // height to the right.
    font.DrawTextTransformed(30, 30, u"A", 1, 1, 90, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 34, 28), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 34, 23), kBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 27, 28), kBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 40, 28), kBlack);
}

TEST_F(TextDrawingTest, CornerColoursAreSpreadOverTheWholeLine)
{
    CFontVT font;
    MakeSheetFont(&font);
    // Red on the left, blue on the right, over two white glyphs.
    font.DrawTextColour(10, 10, u"CC", 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    VertexBuilder_Flush();
    const uint32_t left = PixelAt(ScreenCopy(), 10, 12);
    const uint32_t middle = PixelAt(ScreenCopy(), 18, 12);
    const uint32_t right = PixelAt(ScreenCopy(), 25, 12);
    auto red = [](uint32_t c) { return static_cast<int>(c & 0xFF); };
    auto blue = [](uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); };
    EXPECT_GT(red(left), 230);
    EXPECT_LT(blue(left), 25);
    EXPECT_GT(blue(right), 230);
    EXPECT_LT(red(right), 25);
    // The second glyph starts half way: its left edge is half red, half blue.
    EXPECT_NEAR(red(middle), 128, 20);
    EXPECT_NEAR(blue(middle), 128, 20);
}

TEST_F(TextDrawingTest, RotatedCornerColoursRunUpTheScreenWithTheLine)
{
    auto red = [](uint32_t c) { return static_cast<int>(c & 0xFF); };
    auto blue = [](uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); };
    CFontVT sheet;
    MakeSheetFont(&sheet);
    CFontVT* sprite = Font_Get(SetRedFont(8, 8, 0xFFFFFF));
    // Red at the line's start, blue at its end: at 90 degrees the start is
    // at the bottom, the 16 pixels of line run up from y 40.
    const struct {
        const char* name;
        CFontVT* font;
        const char16_t* text;
    } cases[] = {{"sheet font", &sheet, u"CC"}, {"sprite font", sprite, u"AA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScreen();
        c.font->DrawTextTransformedColour(30, 40, c.text, 1, 1, 90, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
        VertexBuilder_Flush();
        const uint32_t start = PixelAt(ScreenCopy(), 34, 39);
        const uint32_t end = PixelAt(ScreenCopy(), 34, 25);
        EXPECT_GT(red(start), 220);
        EXPECT_LT(blue(start), 35);
        EXPECT_GT(blue(end), 220);
        EXPECT_LT(red(end), 35);
        EXPECT_EQ(PixelAt(ScreenCopy(), 34, 22), kBlack);  // past the line's end
        EXPECT_EQ(PixelAt(ScreenCopy(), 27, 32), kBlack);  // left of its height
    }
}

TEST_F(TextDrawingTest, SpriteFontSpreadsCornerColoursOverItsFrames)
{
    CFontVT* font = Font_Get(SetRedFont(8, 8, 0xFFFFFF));
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    font->DrawTextColour(10, 10, u"A A", 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    VertexBuilder_Flush();
    auto red = [](uint32_t c) { return static_cast<int>(c & 0xFF); };
    auto blue = [](uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); };
    const uint32_t left = PixelAt(ScreenCopy(), 10, 12);
    const uint32_t right = PixelAt(ScreenCopy(), 33, 12);
    EXPECT_GT(red(left), 220);
    EXPECT_LT(blue(left), 35);
    EXPECT_GT(blue(right), 220);
    EXPECT_LT(red(right), 35);
    EXPECT_EQ(PixelAt(ScreenCopy(), 22, 12), kBlack);  // the space draws nothing
}

TEST_F(TextDrawingTest, CentredLineOfWidthElevenStartsFivePixelsLeft)
{
    SetRedFont(11, 8);
    Text_SetHAlign(1);
    std::string text = "A";
    Text_Draw(30, 10, text.data(), -1, -1);
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 24, 12), kBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 25, 12), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 35, 12), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 36, 12), kBlack);
}

TEST_F(TextDrawingTest, MiddleAlignedThreeLinesRiseByHalfTheirHeightTruncated)
{
    SetRedFont(4, 8);
    Text_SetVAlign(1);
    std::string text = "A\nA\nA";
    Text_Draw(10, 40, text.data(), 15, -1);  // 45 / 2 = 22: lines at 18, 33, 48
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 11, 17), kBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 11, 18), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 11, 25), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 11, 26), kBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 11, 33), kRed);
}

TEST_F(TextDrawingTest, DefaultFontOfEitherRuntimeDrawsWhenNoFontIsSet)
{
    const bool saved = g_IsVersion2Runtime;
    for (bool version2 : {false, true}) {
        Text_Shutdown();
        g_IsVersion2Runtime = version2;
        ClearScreen();
        Text_SetFont(-1);
        std::string text = "WW";
        Text_Draw(2, 2, text.data(), -1, -1);
        VertexBuilder_Flush();
        const std::vector<uint32_t> pixels = ReadBack(ScreenCopy(), 0, 0, 32, 24);
        int lit = 0;
        for (uint32_t pixel : pixels)
            lit += pixel != kBlack ? 1 : 0;
        EXPECT_GT(lit, 10) << "the built-in font of a version-" << (version2 ? 2 : 1) << " game left nothing";
        EXPECT_EQ(Text_DrawingFont()->GetName(), std::string(version2 ? "DejaVu Sans Mono" : "debug"));
    }
    g_IsVersion2Runtime = saved;
}

TEST_F(TextDrawingTest, TheDebugFontSheetIsTheDefaultFontsSheet)
{
    // The version-1 default font places its glyphs with the default font's
    // table over the program's debug-font image: the two sheets must agree
    // pixel for pixel.
    const DefaultFontRecord* record = TextDefaultFont_Record();
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* decoded = DecodePNG(record->png, record->pngSize, &width, &height, false);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(width, 256);
    ASSERT_EQ(height, 128);
    GPUTexture* sheet = EmbeddedTextures_Create(EMBEDDED_TEXTURE_DEBUG_FONT);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->blobSize, 16 + 256 * 128 * 4);
    EXPECT_EQ(memcmp(static_cast<const uint8_t*>(sheet->blob) + 16, decoded, 256 * 128 * 4), 0);
    FreeDecodedPNG();
    GPUTexture_Free(sheet);
}

class CacheEvictionTest : public TextDrawingTest {
protected:
    // The pixels of the glyph area at (0, 0).
    static std::vector<uint32_t> GlyphArea() { return ReadBack(ScreenCopy(), 0, 0, 12, 20); }
    FontFileDirectory folder;
};

TEST_F(CacheEvictionTest, TakingACellUsedThisFrameDrawsItsQuadsFirst)
{
    // Two characters wanted: a cache of two cells.
    CFontVT font;
    font.CreateFromFile("mono.ttf", 12.0f, false, false, 65, 66);
    ASSERT_EQ(font.Cache().cellCount, 2);

    // What 'A' looks like on its own.
    FrameCounter = 100;
    font.DrawText(0, 0, u"A", 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    const std::vector<uint32_t> alone = GlyphArea();
    ClearScreen();

    // Next frame: 'A' (still in its cell) and 'B' are queued, then 'C' takes
    // the cell of 'A', which this frame's quad samples.
    FrameCounter = 101;
    font.DrawText(0, 0, u"A", 0xFFFFFF, 1.0f);
    font.DrawText(30, 0, u"B", 0xFFFFFF, 1.0f);
    const uint64_t before = VertexBuilder_GetStats().draws;
    font.DrawText(30, 24, u"C", 0xFFFFFF, 1.0f);
    EXPECT_EQ(VertexBuilder_GetStats().draws, before + 1);
    VertexBuilder_Flush();
    EXPECT_EQ(GlyphArea(), alone);

    // A cell last used in an earlier frame is taken without a flush.
    FrameCounter = 102;
    font.DrawText(30, 24, u"C", 0xFFFFFF, 1.0f);
    const uint64_t queued = VertexBuilder_GetStats().draws;
    EXPECT_NE(font.FindGlyph(u'D'), nullptr);  // takes the cell of 'B', stamped in frame 101
    EXPECT_EQ(VertexBuilder_GetStats().draws, queued);
}

}  // namespace

}  // namespace text_drawing_test
