// The background and font tables: run-time additions from files that give
// the index back when they fail, sprite fonts whose character run follows
// the sprite's frames, replacements in place, names and deletions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SaveAreaFolders.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/Font.h"
#include "data/FontTable.h"
#include "image/Image.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"

namespace {

// Drives the global sprite, background and font tables through their free functions, inside a
// fresh temporary folder that is both the working directory and the folder given to
// SaveAreaFolders, so a bare name such as back.png is looked up there. The tables outlive a test:
// TearDown empties them, and the tests count on that when they expect the first background or font
// to get index 0.
class AssetKindTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/asset_tables_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // The old working directory is saved before the change, so TearDown can step out of the
        // temporary folder before removing it.
        ASSERT_NE(getcwd(m_home, sizeof m_home), nullptr);
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
        m_areas = std::make_unique<SaveAreaFolders>(m_folder);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Background_FreeAll();
        Sprite_FreeAll();
        TextureHandle_ForgetAllPages();
        m_areas.reset();
        EXPECT_EQ(chdir(m_home), 0);
        const std::string command = "rm -rf " + m_folder;
        EXPECT_EQ(system(command.c_str()), 0);
    }

private:
    std::string m_folder;
    char m_home[4096] = {};
    std::unique_ptr<SaveAreaFolders> m_areas;
};

TEST_F(AssetKindTablesTest, BackgroundFromAFileAndAFailedAddGivesItsIndexBack)
{
    // 4 by 3 pixels of four bytes each, 48 bytes in all.
    const std::vector<uint8_t> pixels(4 * 3 * 4, 0x80);
    ASSERT_TRUE(write_png_file("back.png", pixels.data(), 4, 3));
    ASSERT_EQ(Background_AddEmpty(), 0);
    EXPECT_STREQ(Background_GetName(0), "__newbackground0");
    EXPECT_EQ(Background_Add("missing.png", false, false, true), -1);
    // The failed add leaves no slot behind, which is why the next good one gets index 1 and not 2.
    EXPECT_EQ(Background_SlotCount(), 1);
    const int32_t added = Background_Add("back.png", false, false, true);
    EXPECT_EQ(added, 1);
    ASSERT_TRUE(Background_IsValid(added));
    EXPECT_EQ(Background_Get(added)->GetWidth(), 4);
    EXPECT_EQ(Background_FindByName("__newbackground1"), 1);

    // Each call differs in one condition: index 5 is outside the two slots although the file is
    // good, then the slot is good but the file is missing, then both are good.
    EXPECT_FALSE(Background_Replace(5, "back.png", false, false, true));
    EXPECT_FALSE(Background_Replace(0, "missing.png", false, false, true));
    EXPECT_TRUE(Background_Replace(0, "back.png", false, false, true));
    EXPECT_EQ(Background_Get(0)->GetHeight(), 3);

    // Deleting empties slot 0 without moving background 1, so 0 fails as a source and still works
    // as a target.
    EXPECT_TRUE(Background_Delete(0));
    EXPECT_FALSE(Background_Assign(1, 0)) << "an empty source";
    EXPECT_TRUE(Background_Assign(0, 1));
    EXPECT_EQ(Background_Get(0)->GetWidth(), 4);
    EXPECT_STREQ(Background_GetName(7), "<undefined>");
}

TEST_F(AssetKindTablesTest, SpriteFontsTakeOneCharacterPerFrame)
{
    const int32_t sprite = Sprite_AddEmpty();
    CBitmap32 cell(4, 6, 0xFFFFFF);
    TBitmap* image = cell.ToBitmap();
    Sprite_Get(sprite)->CreateFromBitmap(image, false, false, false, true, 0, 0, true);
    // CreateFromBitmap gave the first frame; two more make three, so the characters run 0xE9,
    // 0xEA, 0xEB.
    for (int i = 0; i < 2; ++i)
        Sprite_Get(sprite)->AddFrameFromBitmap(image, false, false, true);
    // The bitmap stays the caller's through all three calls and is deleted once, after the last.
    delete image;

    // 0xE9 and up need two UTF-8 bytes each.
    const int32_t font = Font_AddSprite(sprite, 0xE9, true, 1);
    EXPECT_EQ(font, 0);
    EXPECT_STREQ(Font_GetName(font), "__newfont0");
    CFontVT* made = Font_Get(font);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetGlyphCount(), 4) << "three frames and the space a sprite font adds";
    EXPECT_NE(made->FindGlyph(u'\u00E9'), nullptr);
    EXPECT_NE(made->FindGlyph(u'\u00EB'), nullptr);

    // The font keeps its index and name while its characters change: three frames from 'a' end at
    // 'c'.
    EXPECT_TRUE(Font_ReplaceSprite(font, sprite, 'a', true, 1));
    EXPECT_STREQ(Font_GetName(font), "__newfont0");
    EXPECT_NE(Font_Get(font)->FindGlyph(u'c'), nullptr);
    EXPECT_FALSE(Font_ReplaceSpriteExt(3, sprite, "x", true, 1));
    EXPECT_EQ(Font_CountLoaded(), 1);
    EXPECT_TRUE(Font_Delete(font));
    EXPECT_FALSE(Font_Delete(font));
    EXPECT_EQ(Font_CountLoaded(), 0);
}

}  // namespace
