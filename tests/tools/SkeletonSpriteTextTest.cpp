// The sprite statement with a skeleton's JSON file: the block it carries
// (version 2, texts scrambled with the shared seed, the atlas's pages), and
// the lines it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SkeletonSpriteFiles.h"
#include "data/SkeletonText.h"
#include "datafile/DescriptionText.h"

namespace {

// Parses a sprite statement that names a skeleton's JSON file and walks the resulting block word
// by word. The block is four header words, the JSON and atlas texts, then the page with its own
// small header. The texts have arbitrary lengths, so later words may be unaligned and are read
// through memcpy. The fixture supplies the files in m_folder.
uint32_t WordAt(const uint8_t* bytes, int32_t at)
{
    uint32_t word;
    memcpy(&word, bytes + at, sizeof word);
    return word;
}

using SkeletonSpriteText = HeroFilesTest;

TEST_F(SkeletonSpriteText, TheStatementCarriesTheScrambledTextsAndThePages)
{
    const std::string text = "game name=\"g\" v2=1\nsprite spr_hero file=\"" + m_folder + "hero.json\"\n";
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(text.c_str(), &game, &error)) << error.text;
    ASSERT_EQ(game.sprites.Count(), 1);
    const DescSprite& sprite = game.sprites[0];
    ASSERT_NE(sprite.skeletonBlock, nullptr);
    EXPECT_TRUE(sprite.extended);
    const uint8_t* block = sprite.skeletonBlock;
    const uint32_t json = WordAt(block, 4), atlas = WordAt(block, 8);
    EXPECT_EQ(WordAt(block, 0), 2u);
    EXPECT_EQ(json, strlen(kHeroJson));
    EXPECT_EQ(atlas, strlen(kHeroAtlas));
    EXPECT_EQ(WordAt(block, 12), 1u) << "one page";
    std::string restored(reinterpret_cast<const char*>(block + 16), json);
    EXPECT_NE(restored, kHeroJson);
    // Restoring works in place on a copy, so the block itself stays scrambled. The check before it
    // proves that the stored text really differed.
    SkeletonText_Restore(reinterpret_cast<uint8_t*>(restored.data()), restored.size());
    EXPECT_EQ(restored, kHeroJson);
    // Nothing pads the texts, so the page begins right after 16 + json + atlas bytes. Width,
    // height and PNG size take 12 more, and adding that size must land exactly on the block's end.
    const int32_t page = static_cast<int32_t>(16 + json + atlas);
    EXPECT_EQ(WordAt(block, page), 64u);
    EXPECT_EQ(WordAt(block, page + 4), 32u);
    EXPECT_EQ(static_cast<int32_t>(page + 12 + WordAt(block, page + 8)), sprite.skeletonBlockSize);
    EXPECT_EQ(memcmp(block + page + 12, "\x89PNG", 4), 0);
}

TEST_F(SkeletonSpriteText, LinesItRefuses)
{
    // Only the last case needs the image gone; the other two must fail with their own messages
    // even so.
    unlink((m_folder + "hero.png").c_str());
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a version-1 game", "sprite s file=\"" + m_folder + "hero.json\"\n", "needs a version-2 game"},
        {"no JSON file", "game v2=1\nsprite s file=\"" + m_folder + "nobody.json\"\n", "cannot open"},
        {"a missing page image", "game v2=1\nsprite s file=\"" + m_folder + "hero.json\"\n",
         "cannot open the atlas page"},
    };
    for (const auto& c : cases) {
        GameDescription game;
        DescError error;
        EXPECT_FALSE(Desc_ParseText(c.text.c_str(), &game, &error)) << c.what;
        EXPECT_NE(std::string(error.text).find(c.message), std::string::npos) << c.what << ": " << error.text;
    }
}

}  // namespace
