// Fonts and backgrounds written by the data-file writer and read back by
// their classes: a font's glyph sheet rendered from a Debian font with its
// records and page entry, a fractional size kept as its negated float, a
// background's page entry and flags, and a version-2 tileset with its table.
#include <gtest/gtest.h>

#include <cstdio>

#include "LoadTestSupport.h"
#include "data/Background.h"
#include "data/FontFileSupport.h"
#include "data/Font.h"
#include "image/Image.h"
#include "data/TexturePages.h"
#include "datafile/AssetChunks.h"
#include "console/Console.h"
#include "render/RenderServices.h"
#include "render/TextureTable.h"

namespace {

class AssetChunksTest : public LoadTest {
protected:
    void SetUp() override { savedVersion2 = g_IsVersion2Runtime; }
    void TearDown() override
    {
        TexturePages_Free();
        g_IsVersion2Runtime = savedVersion2;
        LoadTest::TearDown();
    }
    // A width x height PNG file of one colour in the working directory.
    static void WritePng(const char* name, int32_t width, int32_t height)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF336699u);
        int32_t size = 0;
        uint8_t* png = PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, &size);
        ASSERT_NE(png, nullptr);
        FILE* file = fopen(name, "wb");
        ASSERT_NE(file, nullptr);
        fwrite(png, 1, static_cast<size_t>(size), file);
        fclose(file);
        MemFree(png);
    }
    // Loads the file; the texture pages are read too, by the main pass or
    // here when the main pass passes TXTR over.
    void LoadWithTextures()
    {
        ASSERT_TRUE(Load()) << GameData_FailureText();
        if (TexturePages_Count() == 0) {
            ASSERT_TRUE(TXTR_Load(PayloadAt("TXTR"), Word(ChunkAt("TXTR") + 4))) << GameData_FailureText();
        }
    }
    // The record offset of entry n of a resource chunk.
    uint32_t Record(const char* tag, uint32_t n) { return Word(PayloadAt(tag) + 4 + 4 * n); }

    FontFileDirectory folder;
    bool savedVersion2 = false;
};

TEST_F(AssetChunksTest, FontRenderedFromADebianFontReadsBackWithItsSheet)
{
    GameDescription game;
    DescError error;
    ASSERT_EQ(Desc_AddFont(&game, "fnt_main", "mono.ttf", 12.5f, true, false, 32, 126, true, &error), 0) << error.text;
    Write(game);
    LoadWithTextures();
    EXPECT_EQ(Word(PayloadAt("FONT")), 1u);

    CFontVT font;
    ASSERT_TRUE(font.LoadFromChunk(Record("FONT", 0))) << GameData_FailureText();
    EXPECT_STREQ(font.GetName(), "DejaVu Sans Mono");
    EXPECT_FLOAT_EQ(font.GetSize(), 12.5f);  // a fraction: stored as its negated float
    EXPECT_TRUE(font.GetBold());
    EXPECT_EQ(font.GetFirst(), 32);
    EXPECT_EQ(font.GetLast(), 126);
    EXPECT_EQ(font.GetAntialias(), 3);
    EXPECT_EQ(font.GetGlyphCount(), 95);
    ASSERT_NE(font.GetPageEntry(), nullptr);
    const TexturePageEntry* entry = font.GetPageEntry();
    EXPECT_EQ(entry->x, 0);
    EXPECT_EQ(entry->width & (entry->width - 1), 0) << "a power-of-two sheet";
    EXPECT_EQ(entry->texture, TexturePages_TextureId(0));
    const TextureEntry* texture = Texture_GetEntry(entry->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, entry->width);
    EXPECT_EQ(texture->height, entry->height);

    // A monospaced font: every glyph advances alike and lies on the sheet.
    const int32_t advance = font.GetGlyphAdvance(u'M');
    EXPECT_GT(advance, 5);
    EXPECT_EQ(font.TextWidth(u"i W."), 4 * advance);
    for (char16_t c = 32; c <= 126; ++c) {
        const Glyph* glyph = font.FindGlyph(c);
        ASSERT_NE(glyph, nullptr) << static_cast<int>(c);
        EXPECT_LE(glyph->x + glyph->width, entry->width);
        EXPECT_LE(glyph->y + glyph->height, entry->height);
    }
    EXPECT_EQ(font.FindGlyph(0x25AF), nullptr);
}

TEST_F(AssetChunksTest, FontRecordOfEitherLayoutReadsBack)
{
    for (uint8_t version : {16, 17}) {
        GameDescription game;
        game.header.formatVersion = version;
        DescError error;
        const int32_t index = Desc_AddFont(&game, "fnt", "mono.ttf", 10.0f, false, true, 48, 57, false, &error);
        ASSERT_EQ(index, 0) << error.text;
        Desc_GetFont(&game, index)->yOffset = 3;
        Write(game);
        LoadWithTextures();
        CFontVT font;
        ASSERT_TRUE(font.LoadFromChunk(Record("FONT", 0))) << GameData_FailureText();
        EXPECT_FLOAT_EQ(font.GetSize(), 10.0f) << int(version);
        EXPECT_TRUE(font.GetItalic());
        EXPECT_EQ(font.GetAntialias(), 0);
        EXPECT_EQ(font.GetGlyphCount(), 10);
        EXPECT_EQ(font.GetYOffset(), version >= 17 ? 3 : 0);  // the older layout has none
        EXPECT_NE(font.FindGlyph(u'7'), nullptr);
        font.Clear();
        TexturePages_Free();
        FreeGameData();
    }
}

TEST_F(AssetChunksTest, BackgroundReadsBackItsPageEntryAndFlags)
{
    WritePng("sky.png", 40, 24);
    GameDescription game;
    DescError error;
    const int32_t index = Desc_AddBackground(&game, "bg_sky", "sky.png", &error);
    ASSERT_EQ(index, 0) << error.text;
    Desc_GetBackground(&game, index)->smooth = true;
    Write(game);
    LoadWithTextures();

    CBackground background;
    ASSERT_TRUE(background.LoadFromChunk(Record("BGND", 0))) << GameData_FailureText();
    EXPECT_EQ(background.GetWidth(), 40);
    EXPECT_EQ(background.GetHeight(), 24);
    EXPECT_TRUE(background.GetSmooth());
    EXPECT_FALSE(background.GetTransparent());
    EXPECT_FALSE(background.OwnsPageEntry());
    ASSERT_NE(background.GetPageEntry(), nullptr);
    EXPECT_EQ(background.GetPageEntry()->texture, TexturePages_TextureId(0));
    EXPECT_EQ(background.tileCount, 0);
}

TEST_F(AssetChunksTest, VersionTwoTilesetCarriesItsFieldsAndTileTable)
{
    WritePng("tiles.png", 32, 16);
    GameDescription game;
    game.header.version2Runtime = true;
    DescError error;
    const int32_t index = Desc_AddBackground(&game, "ts_ground", "tiles.png", &error);
    ASSERT_EQ(index, 0) << error.text;
    DescBackground* tileset = Desc_GetBackground(&game, index);
    tileset->tileWidth = 8;
    tileset->tileHeight = 8;
    tileset->columns = 4;
    tileset->framesPerTile = 2;
    tileset->tileCount = 8;
    tileset->frameTime = 5000000000LL;  // past 32 bits
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();

    g_IsVersion2Runtime = true;
    CBackground background;
    ASSERT_TRUE(background.LoadFromChunk(Record("BGND", 0))) << GameData_FailureText();
    EXPECT_EQ(background.tileWidth, 8);
    EXPECT_EQ(background.columns, 4);
    EXPECT_EQ(background.framesPerTile, 2);
    EXPECT_EQ(background.tileCount, 8);
    EXPECT_EQ(background.frameTime, 5000000000LL);
    ASSERT_NE(background.tiles, nullptr);
    EXPECT_EQ(background.tiles[1 + 2 * 5], 5u);  // frame 1 of tile 5

    // The same record read as a version-1 game has no tileset.
    g_IsVersion2Runtime = false;
    CBackground legacy;
    ASSERT_TRUE(legacy.LoadFromChunk(Record("BGND", 0)));
    EXPECT_EQ(legacy.tileCount, 0);
    EXPECT_EQ(legacy.tiles, nullptr);
}

TEST_F(AssetChunksTest, BackgroundOfAFileThatIsNoPngIsRefused)
{
    FILE* file = fopen("notes.png", "wb");
    ASSERT_NE(file, nullptr);
    fputs("just text", file);
    fclose(file);
    GameDescription game;
    DescError error;
    EXPECT_EQ(Desc_AddBackground(&game, "bg", "notes.png", &error), -1);
    EXPECT_NE(strstr(error.text, "not a PNG"), nullptr) << error.text;
    EXPECT_EQ(Desc_AddFont(&game, "fnt", "notes.png", 12, false, false, 32, 126, true, &error), -1);
    EXPECT_EQ(game.fonts.Count(), 0);
    EXPECT_EQ(game.textures.Count(), 0);
}

}  // namespace
