// The font and background statements of the text description: what they
// add to the description, the chunks that come of them, and their errors.
#include <gtest/gtest.h>

#include <string>

#include "datafile/AssetChunks.h"
#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"

namespace {

// The first test renders from this system font, so the machine running it must have the file; a
// missing font file makes the parse fail, as the error cases below show.
constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

TEST(AssetStatements, FontLineRendersItsSheetAndTheFileGetsItsChunks)
{
    // Both ends of the range count: codes 48 to 57 give 57 - 48 + 1 = 10 glyphs.
    const std::string text =
        std::string("font fnt_small file=") + kMono + " size=9 first=48 last=57 bold=1 scale_x=2 y_offset=-1\n";
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(text.c_str(), &game, &error)) << error.text;
    ASSERT_EQ(game.fonts.Count(), 1);
    const DescFont& font = game.fonts[0];
    EXPECT_STREQ(font.name, "fnt_small");
    EXPECT_EQ(font.glyphCount, 10);  // the digits
    EXPECT_TRUE(font.bold);
    EXPECT_FLOAT_EQ(font.scaleX, 2.0f);
    EXPECT_EQ(font.yOffset, -1);
    EXPECT_EQ(font.line, 1);
    // Parsing the line has already drawn the sheet: one texture and one page entry exist before
    // anything is written.
    EXPECT_EQ(game.textures.Count(), 1);
    EXPECT_EQ(game.pageEntries.Count(), 1);

    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    // TPAG before FONT, TXTR after both.
    std::string order;
    // The tags are joined into one string so that their positions can be compared. A missing TPAG
    // would be found at npos, the largest value, and so fail the first comparison too.
    for (int32_t i = 0; i < image.chunkCount; ++i)
        order += std::string(image.chunks[i].tag) + " ";
    ASSERT_NE(order.find("FONT"), std::string::npos) << order;
    EXPECT_LT(order.find("TPAG"), order.find("FONT")) << order;
    EXPECT_LT(order.find("FONT"), order.find("TXTR")) << order;
    EXPECT_EQ(order.find("BGND"), std::string::npos) << order;
}

TEST(AssetStatements, FileWithoutImageAssetsHasNoneOfTheirChunks)
{
    GameDescription game;
    DescError error;
    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    for (const char* tag : {"TPAG", "TXTR", "FONT", "BGND"})
        EXPECT_EQ(DataFile_FindChunk(&image, tag), nullptr) << tag;
}

TEST(AssetStatements, BadLinesNameTheirLine)
{
    // The size=0 case also names a missing file, which fixes the order of the checks: the size is
    // refused before the file is looked for.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"font fnt size=9\n", "line 1: font needs file=PATH (a font file) or strip=PATH (a pixel font)"},
        {"\nfont fnt file=a.ttf strip=b.png\n", "line 2: font needs file=PATH"},
        {"font fnt file=/nonexistent/font.ttf\n", "line 1: font fnt: the font file '/nonexistent/font.ttf' is missing"},
        {"font fnt file=/proc/self/exe\n", "line 1: font /proc/self/exe: not a font file"},
        {"font fnt file=/nonexistent/font.ttf size=0\n", "line 1: font: size must be above 0"},
        {"background bg\n", "line 1: background needs file=PATH"},
        {"background bg file=/nonexistent/bg.png\n", "line 1: background bg: cannot open '/nonexistent/bg.png'"},
        {"background bg file=x.png colour=3\n", "line 1: background: unknown setting 'colour'"},
    };
    for (const auto& c : cases) {
        GameDescription game;
        DescError error;
        EXPECT_FALSE(Desc_ParseText(c.text, &game, &error)) << c.text;
        EXPECT_EQ(std::string(error.text).rfind(c.message, 0), 0u) << error.text;
    }
}

}  // namespace
