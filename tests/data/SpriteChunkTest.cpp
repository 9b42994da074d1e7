// The writer's SPRT chunk read back by the loader: both record layouts,
// frames naming TPAG entries, masks packed a bit per pixel, sprites cut from
// PNG strips with their box and masks from the pixels' alpha, and the text
// statement that adds them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/Image.h"
#include "data/LoadTestSupport.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "datafile/DescriptionText.h"
#include "datafile/SpriteChunk.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"

namespace {

// Builds game descriptions in memory, by direct calls or from statement text, then either writes
// and loads them to inspect the resulting sprites or checks the error text of a refused one. PNG
// strips go through a temporary folder that SetUp makes for each test, so Strip works only once
// SetUp has run. TearDown calls the base class cleanup itself, because overriding it would
// otherwise skip that step, and removes the folder last.
class SpriteChunkTest : public LoadTest {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place with a unique suffix, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/sprite_chunk_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        LoadTest::TearDown();
        TextureHandle_ForgetAllPages();
        const std::string command = "rm -rf " + m_folder;
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Writes an RGBA strip into the test's folder; its path.
    std::string Strip(const char* name, int32_t width, int32_t height, const std::vector<uint8_t>& alphas)
    {
        // Alphas run row by row across the whole strip, not frame by frame, and must number width
        // * height. The colour is constant, so alpha alone tells the pixels apart.
        std::vector<uint8_t> pixels;
        for (uint8_t alpha : alphas)
            pixels.insert(pixels.end(), {200, 100, 50, alpha});
        int32_t size = 0;
        uint8_t* png = PNG_Encode(pixels.data(), width, height, &size);
        const std::string path = m_folder + "/" + name;
        FILE* out = fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        // ASSERT macros cannot be used in a function that returns a value, and EXPECT_NE carries
        // on after a failure, so the null file is guarded by hand.
        if (out != nullptr) {
            fwrite(png, 1, static_cast<size_t>(size), out);
            fclose(out);
        }
        MemFree(png);
        return path;
    }

    // Copies the bytes as they are currently stored, so call UnpackMasks first to compare one byte
    // per pixel.
    static std::vector<uint8_t> Mask(const CSprite* sprite, int32_t n)
    {
        return std::vector<uint8_t>(sprite->masks[n].bytes, sprite->masks[n].bytes + sprite->masks[n].byteCount);
    }

    std::string m_folder;
};

TEST_F(SpriteChunkTest, BothLayoutsReadBackWithFramesAndPackedMasks)
{
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "extended layout" : "old layout");
        GameDescription game;
        game.header.version2Runtime = version2;
        // These bytes are not a real picture; the test looks at the entry's numbers and not at
        // pixels.
        const uint8_t blob[4] = {1, 2, 3, 4};
        const int32_t texture = Desc_AddTexture(&game, blob, 4);
        const int32_t entry = Desc_AddWholePageEntry(&game, texture, 10, 3);
        // A null name makes an empty slot: it takes index 0, so spr_two lands at 1 and the slot
        // count is 2 although slot 0 is not valid.
        Desc_AddSprite(&game, nullptr);
        const int32_t index = Desc_AddSprite(&game, "spr_two");
        DescSprite* sprite = Desc_GetSprite(&game, index);
        sprite->width = 10;
        sprite->height = 3;
        sprite->xOrigin = 5;
        sprite->yOrigin = 1;
        sprite->collision = 1;
        sprite->bboxLeft = 1;
        sprite->bboxTop = 0;
        sprite->bboxRight = 9;
        sprite->bboxBottom = 2;
        // The flag has to follow the game's version, since the writer refuses an extended sprite
        // in an old game. Speed is set in both passes, but the old layout loses it and loads as 30
        // with type 0.
        sprite->extended = version2;
        sprite->speed = 15.0f;
        sprite->speedType = 1;
        Desc_AddSpriteFrame(&game, index, entry);
        // Entry -1 stands for a frame without a picture. It still counts as a frame and loads as a
        // null page entry.
        Desc_AddSpriteFrame(&game, index, -1);
        // Solid: column 0 and column 9 of row 1 (the second byte of a
        // 10-pixel row).
        std::vector<uint8_t> mask(30, 0);
        mask[10] = 1;
        mask[19] = 1;
        Desc_AddSpriteMask(&game, index, mask.data());
        Write(game);
        ASSERT_TRUE(Load()) << GameData_FailureText();

        EXPECT_EQ(Sprite_SlotCount(), 2);
        EXPECT_FALSE(Sprite_IsValid(0));
        const CSprite* loaded = Sprite_Get(1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->name, "spr_two");
        EXPECT_EQ(loaded->frameCount, 2);
        ASSERT_NE(loaded->pageEntries[0], nullptr);
        EXPECT_EQ(loaded->pageEntries[0]->originalWidth, 10);
        EXPECT_EQ(loaded->pageEntries[1], nullptr);
        EXPECT_EQ(loaded->xOrigin, 5);
        EXPECT_EQ((std::vector<int32_t>{loaded->bboxLeft, loaded->bboxTop, loaded->bboxRight, loaded->bboxBottom}),
                  (std::vector<int32_t>{1, 0, 9, 2}));
        EXPECT_TRUE(loaded->precise);
        EXPECT_EQ(loaded->speed, version2 ? 15.0f : 30.0f);
        EXPECT_EQ(loaded->speedType, version2 ? 1 : 0);
        // One mask was added for two frames, so the frames share it.
        EXPECT_FALSE(loaded->separateMasks);
        // Unpacking gives 30 bytes again, indexed y * width + x: row 1 starts at 10 and its column
        // 9 is 19. Reading the rows without their padding to whole bytes would move both pixels.
        Sprite_Get(1)->UnpackMasks();
        EXPECT_EQ(Mask(loaded, 0), mask);
        // The next pass loads another game, so this one is released first.
        FreeGameData();
    }
}

TEST_F(SpriteChunkTest, StripsGiveOneEntryPerFrameAndBoxAndMasksFromAlpha)
{
    // Two 3 x 2 frames: the first solid at (1, 0), the second at (2, 1).
    const std::string path = Strip("ship.png", 6, 2, {0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
    GameDescription game;
    DescError error;
    const int32_t index = Desc_AddSpriteStrip(&game, "spr_ship", path.c_str(), 2, 3, 2, 1, 1, true, &error);
    ASSERT_GE(index, 0) << error.text;
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    const CSprite* sprite = Sprite_Get(index);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->frameCount, 2);
    // The second frame starts one frame width into the strip, at 1 * 3.
    EXPECT_EQ(sprite->pageEntries[1]->x, 3);
    EXPECT_EQ(sprite->pageEntries[1]->width, 3);
    // The box covers the solid pixels of both frames together, with inclusive edges: (1, 0) and
    // (2, 1) give left 1, top 0, right 2, bottom 1.
    EXPECT_EQ((std::vector<int32_t>{sprite->bboxLeft, sprite->bboxTop, sprite->bboxRight, sprite->bboxBottom}),
              (std::vector<int32_t>{1, 0, 2, 1}));
    EXPECT_TRUE(sprite->separateMasks);
    Sprite_Get(index)->UnpackMasks();
    EXPECT_EQ(Mask(sprite, 0), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
    // Pixel (2, 1) is index 1 * 3 + 2 = 5. Its alpha of 9 is already enough to be solid.
    EXPECT_EQ(Mask(sprite, 1), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));

    GameDescription bad;
    // Three frames of 3 pixels need 9, and the strip is 6 wide.
    EXPECT_EQ(Desc_AddSpriteStrip(&bad, "spr_wide", path.c_str(), 3, 3, 2, 0, 0, false, &error), -1);
    EXPECT_NE(std::string(error.text).find("do not fit"), std::string::npos) << error.text;
    EXPECT_EQ(Desc_AddSpriteStrip(&bad, "spr_none", (m_folder + "/none.png").c_str(), 1, 1, 1, 0, 0, false, &error),
              -1);
}

TEST_F(SpriteChunkTest, WriterRefusesWhatTheLoaderCannotRead)
{
    const struct {
        const char* name;
        bool version2;
        bool extended;
        int32_t maskWidth;  // the sprite's width when its mask was added
        const char* message;
    } cases[] = {
        {"extended layout in an old game", false, true, 4, "extended layout"},
        {"mask of another size", false, false, 2, "a mask of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameDescription game;
        game.header.version2Runtime = c.version2;
        const int32_t index = Desc_AddSprite(&game, "spr");
        // The mask takes its size from the sprite at the moment it is added. Widening the sprite
        // to 4 afterwards leaves the second case with a 2 x 1 mask on a 4 x 1 sprite; the first
        // case starts at 4, so its layout flag alone is wrong.
        Desc_GetSprite(&game, index)->width = c.maskWidth;
        Desc_GetSprite(&game, index)->height = 1;
        const uint8_t mask[4] = {1, 1, 1, 1};
        Desc_AddSpriteMask(&game, index, mask);
        Desc_GetSprite(&game, index)->width = 4;
        Desc_GetSprite(&game, index)->extended = c.extended;
        DescError error;
        DataFileImage image;
        EXPECT_FALSE(DataFile_Write(&game, &image, &error));
        EXPECT_NE(std::string(error.text).find(c.message), std::string::npos) << error.text;
    }
}

TEST_F(SpriteChunkTest, TextStatementAddsAStripSprite)
{
    Strip("knob.png", 4, 2, {255, 255, 0, 0, 255, 255, 0, 0});
    GameDescription game;
    // The file= name is looked up in this folder, which lets the text use a bare file name.
    game.sourceFolder = m_folder.c_str();
    DescError error;
    ASSERT_TRUE(Desc_ParseText("sprite spr_knob file=knob.png frames=2 width=2 height=2 origin_x=1 origin_y=2 "
                               "precise=1 smooth=1\n",
                               &game, &error))
        << error.text;
    ASSERT_EQ(game.sprites.Count(), 1);
    // An origin equal to the height, one past the last row, is accepted.
    EXPECT_EQ(game.sprites[0].yOrigin, 2);
    EXPECT_TRUE(game.sprites[0].smooth);
    // Five frames of 2 pixels need 10, more than the strip's 4.
    EXPECT_FALSE(Desc_ParseText("sprite spr_bad file=knob.png frames=5 width=2 height=2\n", &game, &error));
    EXPECT_NE(std::string(error.text).find("line 1"), std::string::npos) << error.text;
}

TEST_F(SpriteChunkTest, TextStatementRefusesAStripItCannotCutAndASecondSpriteOfOneName)
{
    Strip("knob.png", 4, 2, {255, 255, 0, 0, 255, 255, 0, 0});
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"sprite s file=knob.png frames=3\n", "line 1: sprite s: 3 frames do not divide the 4 pixels of the strip"},
        {"sprite s file=knob.png frames=2\n\nsprite s file=knob.png\n",
         "line 3: sprite 's' is named twice (first on line 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameDescription game;
        game.sourceFolder = m_folder.c_str();
        DescError error;
        EXPECT_FALSE(Desc_ParseText(c.text, &game, &error));
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and allows further text after it.
        EXPECT_EQ(std::string(error.text).rfind(c.message, 0), 0u) << error.text;
    }
}

}  // namespace
