// The writer's skeleton sprite records read back by the loader: the block of
// several pages with its texts scrambled, the one-page block, the sprite's
// pages joining its texture group, and blocks whose version or lengths are
// wrong reported once as an invalid skeleton while the load goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "SkeletonSpriteFiles.h"
#include "data/LoadTestSupport.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "data/TextureGroup.h"
#include "datafile/SpriteChunk.h"
#include "datafile/TextureGroupChunks.h"
#include "console/Console.h"
#include "render/TextureTable.h"

namespace {

// Writes a small game file, damages or reshapes its skeleton block where a test needs it, then
// loads it. Console output goes to m_capture for the length of a test, so the error banner can be
// compared as text.
class SkeletonSpriteChunkTest : public LoadTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.Written());
        m_folder = m_files.Path();
        SkeletonSprite_ResetErrors();
        // ReleaseConsole is a global pointer. The old value is kept so that TearDown can put it
        // back before m_capture, a member of this fixture, is destroyed.
        m_release = ReleaseConsole;
        ReleaseConsole = &m_capture;
    }
    void TearDown() override
    {
        ReleaseConsole = m_release;
        LoadTest::TearDown();
        SkeletonSprite_ResetErrors();
    }

    // A version-2 game with the skeleton sprite and a group listing it.
    void WriteHeroGame()
    {
        GameDescription game;
        game.header.version2Runtime = true;
        DescError error;
        ASSERT_EQ(Desc_AddSkeletonSprite(&game, "spr_hero", (m_folder + "hero.json").c_str(), 0, 0, &error), 0)
            << error.text;
        const int32_t skeletons[1] = {0};
        // The two arrays run in parallel, one entry for each kind of group member. Only the third
        // kind, skeleton sprites, is filled: one entry, sprite index 0.
        const int32_t* lists[DESC_GROUP_LISTS] = {nullptr, nullptr, skeletons, nullptr, nullptr};
        const int32_t counts[DESC_GROUP_LISTS] = {0, 0, 1, 0, 0};
        Desc_AddTextureGroup(&game, "heroes", lists, counts);
        Write(game);
    }

    // The file offset of the sprite record's skeleton block.
    uint32_t BlockAt() const
    {
        // The word at payload + 4 is the file offset of the first sprite record, and the block
        // starts 76 bytes into it. The result indexes m_file, so call this only after
        // WriteHeroGame.
        const uint32_t payload = PayloadAt("SPRT");
        return Word(payload + 4) + 76;
    }

    bool Contains(const char* text) const
    {
        return std::search(m_file.begin(), m_file.end(), text, text + strlen(text)) != m_file.end();
    }

    HeroFolder m_files;
    std::string m_folder;
    CaptureConsole m_capture;
    tagIConsole* m_release = nullptr;
};

TEST_F(SkeletonSpriteChunkTest, TheWrittenSkeletonReadsBackAndItsPageJoinsItsTextureGroup)
{
    WriteHeroGame();
    EXPECT_FALSE(Contains("\"bones\"")) << "the JSON text is stored scrambled";
    EXPECT_FALSE(Contains("filter: Nearest")) << "so is the atlas text";
    ASSERT_TRUE(Load()) << GameData_FailureText();
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->kind, SPRITE_SKELETON);
    ASSERT_NE(sprite->skeleton, nullptr);
    EXPECT_TRUE(sprite->skeleton->IsValid());
    ASSERT_EQ(sprite->skeleton->GetPageCount(), 1);
    EXPECT_FALSE(Contains("\"bones\"")) << "restored in a copy: the file stays as it was";

    const TextureGroup* group = TextureGroup_Find("heroes");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->textureCount, 1);
    // The group's one texture came from the skeleton's page, so the count of textures the file
    // itself lists stays 0.
    EXPECT_EQ(group->fileTextureCount, 0);
    EXPECT_EQ(group->textureIds[0], sprite->skeleton->GetPageTexture(0));
    EXPECT_EQ(SkeletonSprite_ErrorCount(), 0);
}

TEST_F(SkeletonSpriteChunkTest, AOnePageBlockReadsItsImageAfterTheTexts)
{
    WriteHeroGame();
    // The same bytes in the older layout: {1, J, A, S, W, H}, the texts, the
    // image (the two layouts are equally long).
    const uint32_t block = BlockAt();
    // The block starts {2, J, A, pages} in 16 bytes. The texts follow, then a page record of
    // width, height and size in 12 bytes, then the image.
    const uint32_t json = Word(block + 4), atlas = Word(block + 8);
    const uint32_t pageRecord = block + 16 + json + atlas;
    const uint32_t width = Word(pageRecord), height = Word(pageRecord + 4), size = Word(pageRecord + 8);
    // The texts and image are copied out before the header is rewritten, because the new 24-byte
    // header covers the first 8 bytes of the old texts. The texts stay scrambled, so the loader
    // has to restore them in this layout too.
    std::vector<uint8_t> rest(m_file.begin() + block + 16, m_file.begin() + pageRecord);
    rest.insert(rest.end(), m_file.begin() + pageRecord + 12, m_file.begin() + pageRecord + 12 + size);
    for (uint32_t i = 0; i < 6; ++i)
        SetWord(block + 4 * i, std::vector<uint32_t>{1, json, atlas, size, width, height}[i]);
    // The new content ends at 24 + J + A + S, the written block at 28 + J + A + S. The copy
    // therefore fits in place and no later file offset moves.
    std::copy(rest.begin(), rest.end(), m_file.begin() + block + 24);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    const CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite->skeleton, nullptr);
    EXPECT_TRUE(sprite->skeleton->IsValid()) << SkeletonSprite_LastError();
    EXPECT_GE(sprite->skeleton->GetPageTexture(0), 0);
}

TEST_F(SkeletonSpriteChunkTest, ABlockThatDoesNotLoadIsReportedOnceAndTheLoadGoesOn)
{
    struct Case {
        const char* what;
        uint32_t word;  // in the block
        uint32_t value;
        const char* reason;
    };
    // An atlas length of 0xFFFFFFF0 is 16 short of 2^32: added to the 16 header bytes in 32 bits
    // it gives 0, so a wrapped sum would look in range. A count of 1000 pages needs 12000 bytes
    // for the record headers alone.
    const Case cases[] = {
        {"a format version above 2", 0, 3, "skeleton format version 3 is not known"},
        {"a JSON length past the end", 1, 0x7FFFFFFFu, "run past the end of the file"},
        {"an atlas length past the end", 2, 0xFFFFFFF0u, "run past the end of the file"},
        {"a page count past the end", 3, 1000, "page records do not fit"},
    };
    for (const Case& c : cases) {
        // The file is written afresh for each case, so one damaged word is tested at a time.
        WriteHeroGame();
        SetWord(BlockAt() + 4 * c.word, c.value);
        SkeletonSprite_ResetErrors();
        m_capture.text.clear();
        ASSERT_TRUE(Load()) << c.what << ": " << GameData_FailureText();
        const CSprite* sprite = Sprite_Get(0);
        ASSERT_NE(sprite->skeleton, nullptr) << c.what;
        EXPECT_FALSE(sprite->skeleton->IsValid()) << c.what;
        EXPECT_EQ(SkeletonSprite_ErrorCount(), 1) << c.what;
        const std::string error = SkeletonSprite_LastError();
        EXPECT_EQ(error.rfind("Skeleton Error Detected: spr_hero - ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        const std::string bangs(77, '!');
        // The message is followed directly by the closing bangs, so the line end between them
        // belongs to the error text itself.
        EXPECT_EQ(m_capture.text.rfind(bangs + "\n" + bangs + "\n" + error + bangs + "\n" + bangs + "\n", 0), 0u)
            << c.what << ": " << m_capture.text;
        FreeGameData();
    }
}

}  // namespace
