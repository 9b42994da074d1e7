// A font and a background written into a data file by the writer (the
// font's sheet rendered from a Debian font), loaded through the chunk walk
// and drawn on Mesa: text in the data file's font, and the background's
// image from its texture page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/RenderTestSupport.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Font.h"
#include "data/FontFileSupport.h"
#include "data/FontTable.h"
#include "data/GameDataFile.h"
#include "image/Image.h"
#include "datafile/AssetChunks.h"
#include "datafile/DataFileWriter.h"
#include "draw/Text.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/RenderServices.h"
#include "render/VertexBuilder.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/MemoryManager.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

// Builds a small data file in memory from a game description, loads it through the chunk walks and
// checks what its font and background draw on the screen copy. The fixture clears the target to
// opaque black, so a pixel that differs from black was drawn. Drawing is batched, so a test has to
// flush the vertex builder before it reads pixels back.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kTeal = 0xFF999933u;  // 0xAABBGGRR

class DataFileTextTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), kClear);
        // Colour, alpha and depth are shared draw state; fixed values keep a test independent of
        // what ran before it.
        Draw_SetColour(0xFFFFFFFFu);
        Draw_SetAlpha(1.0f);
        Draw_StoreDepth(0.0f);
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        Text_Shutdown();
        FreeGameData();
        BuiltinFunction_FreeAll();
        Variables_FreeGlobal();
        VarId_FreeTables();
        GpuTest::TearDown();
    }
    // Writes the description and runs both chunk walks over the bytes.
    void WriteAndLoad(const GameDescription& game)
    {
        DescError error;
        DataFileImage image;
        ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
        // The bytes are copied into a member, so the file the chunk walks ran over stays in memory
        // after this helper returns and its local image is gone.
        bytes.assign(image.bytes, image.bytes + image.size);
        ASSERT_TRUE(ScanChunks(bytes.data(), static_cast<uint32_t>(bytes.size())));
        // Scanning comes before processing. A failed ASSERT leaves only this helper and the test
        // carries on, which is why the tests check the loaded asset themselves.
        ASSERT_TRUE(ProcessChunks(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    static int Lit(int x, int y, int width, int height)
    {
        int lit = 0;
        // Counts pixels that are not exactly black, so a faint edge of a glyph counts as much as
        // its solid part.
        for (uint32_t pixel : ReadBack(ScreenCopy(), x, y, width, height))
            lit += pixel != kBlack ? 1 : 0;
        return lit;
    }

    FontFileDirectory folder;
    std::vector<uint8_t> bytes;
};

TEST_F(DataFileTextTest, TextInTheDataFilesFontLightsOnlyItsLine)
{
    GameDescription game;
    DescError error;
    // The first font gets index 0, which the calls below rely on. The range 32 to 126 includes the
    // W that is drawn.
    ASSERT_EQ(Desc_AddFont(&game, "fnt_main", "mono.ttf", 12.0f, false, false, 32, 126, true, &error), 0) << error.text;
    WriteAndLoad(game);
    ASSERT_TRUE(Font_IsValid(0));
    CFontVT* font = Font_Get(0);
    Text_SetFont(0);
    EXPECT_EQ(Text_DrawingFont(), font);

    std::string text = "WWWW";
    const int32_t width = Text_StringWidth(text.data(), -1, -1);
    // The width is the plain sum of four advances, with nothing added between the letters.
    EXPECT_EQ(width, 4 * font->GetGlyphAdvance(u'W'));
    Text_Draw(4, 4, text.data(), -1, -1);
    VertexBuilder_Flush();
    // More lit pixels than the line is wide means more than one per column on average, so a single
    // stray row would not pass.
    EXPECT_GT(Lit(4, 4, width, font->GetLineHeight()), width);   // the glyphs' ink
    EXPECT_EQ(Lit(4 + width + 1, 0, 8, 30), 0);                  // nothing past the line
    EXPECT_EQ(Lit(0, 4 + font->GetLineHeight() + 1, 48, 8), 0);  // nor below it
}

TEST_F(DataFileTextTest, BackgroundDrawsItsImageFromItsTexturePage)
{
    std::vector<uint32_t> pixels(6 * 4, kTeal);
    int32_t size = 0;
    uint8_t* png = PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), 6, 4, &size);
    ASSERT_NE(png, nullptr);
    FILE* file = fopen("teal.png", "wb");
    ASSERT_NE(file, nullptr);
    fwrite(png, 1, static_cast<size_t>(size), file);
    // The file has to be closed, and so fully written, before the description reads it by name.
    fclose(file);
    MemFree(png);

    GameDescription game;
    DescError error;
    ASSERT_EQ(Desc_AddBackground(&game, "bg_teal", "teal.png", &error), 0) << error.text;
    WriteAndLoad(game);
    CBackground* background = Background_Get(0);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetWidth(), 6);
    // With blending off the image's colour replaces the target's, so the pixels can be compared
    // exactly.
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    background->Draw(10, 20);
    VertexBuilder_Flush();
    // A 6 x 4 image at (10, 20) covers x 10 to 15 and y 20 to 23. Its first and last pixels are
    // teal, and one step right or down of the last is still black.
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 20), kTeal);
    EXPECT_EQ(PixelAt(ScreenCopy(), 15, 23), kTeal);
    EXPECT_EQ(PixelAt(ScreenCopy(), 16, 23), kBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 15, 24), kBlack);
}

}  // namespace
