// Embedded images and texture groups written by the data-file writer and
// read back: lookups by name and by part of a name, page entries in place,
// the remap of a group's own page numbers, and chunks of a wrong version or
// with records outside the file refused with a message.
#include <gtest/gtest.h>

#include <string>

#include "LoadTestSupport.h"
#include "data/EmbeddedImage.h"
#include "data/TextureGroup.h"
#include "datafile/TextureGroupChunks.h"
#include "render/TextureTable.h"

namespace {

// Supplies the page entries and texture groups that the tests describe, write to a file in memory
// and load again.
class EmbeddedImageTest : public LoadTest {
protected:
    // Two pages of any bytes (nothing decodes them here) and three entries.
    static void Pages(GameDescription* game)
    {
        // Static, so the bytes outlive this helper whether or not the description keeps a pointer
        // to them until the file is written.
        static const uint8_t kBlob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        Desc_AddTexture(game, kBlob, 8);
        Desc_AddTexture(game, kBlob, 8);
        game->pageEntries.Push(DescPageEntry{4, 8, 16, 16, 0, 0, 16, 16, 16, 16, 0});
        // Its x of 20 and crop width of 30 differ from the first entry's 4 and 16, so a test can
        // tell which of the two an image was given.
        game->pageEntries.Push(DescPageEntry{20, 8, 32, 8, 1, 2, 30, 6, 32, 10, 1});
    }
    static int32_t Group(GameDescription* game, const char* name, std::initializer_list<int32_t> textures,
                         std::initializer_list<int32_t> skeletons)
    {
        // A group has five lists; only the textures, at place 0, and the skeletons, at place 2,
        // are filled. The pointers lead into the caller's initializer lists, which end with the
        // calling statement, so they are good for this call only.
        const int32_t* lists[DESC_GROUP_LISTS] = {textures.begin(), nullptr, skeletons.begin(), nullptr, nullptr};
        const int32_t counts[DESC_GROUP_LISTS] = {static_cast<int32_t>(textures.size()), 0,
                                                  static_cast<int32_t>(skeletons.size()), 0, 0};
        return Desc_AddTextureGroup(game, name, lists, counts);
    }
};

TEST_F(EmbeddedImageTest, ImagesAreFoundByTheirNameOrAPartOfIt)
{
    GameDescription game;
    Pages(&game);
    Desc_AddEmbeddedImage(&game, "logo", 0);
    // Added before the image called exactly pt_shape_disk, so a search by part of a name meets
    // this one first. An index of -1, as in the next line, stands for an image without a page
    // entry.
    Desc_AddEmbeddedImage(&game, "fx/pt_shape_disk_large", 1);
    Desc_AddEmbeddedImage(&game, "pt_shape_disk", -1);
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();

    // The second argument allows a match on a part of the name; with false the whole name must be
    // equal, so "log" does not find "logo" below.
    const EmbeddedImage* disk = EmbeddedImage_Find("pt_shape_disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_STREQ(disk->name, "fx/pt_shape_disk_large") << "the first that contains the text";
    ASSERT_NE(disk->entry, nullptr);
    EXPECT_EQ(disk->entry->x, 20);
    EXPECT_EQ(disk->entry->cropWidth, 30);
    EXPECT_TRUE(IsInDataFile(disk->entry)) << "the entry is read in place";
    const EmbeddedImage* exact = EmbeddedImage_Find("pt_shape_disk", false);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->entry, nullptr) << "an image without an entry";
    EXPECT_NE(EmbeddedImage_Find("logo", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("log", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_snow", true), nullptr);
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
}

TEST_F(EmbeddedImageTest, DamagedEmbeddedImageChunksAreRefusedWithAMessage)
{
    // In the payload, word 0 is the version, word 1 the count and word 3 the first image's page
    // entry offset.
    const struct {
        const char* name;
        uint32_t word;  // payload word to change
        uint32_t value;
        const char* message;
    } cases[] = {
        {"version 2", 0, 2, "version 2 is not 1"},
        {"a count past the chunk", 1, 1000, "do not fit"},
        {"an entry past the file", 3, 0x7FFFFFF0u, "page entry"},
        {"an entry at an odd offset", 3, 0, "odd offset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameDescription game;
        Pages(&game);
        Desc_AddEmbeddedImage(&game, "logo", 0);
        Write(game);
        const uint32_t payload = PayloadAt("EMBI");
        // A value of 0 for word 3 is not written as such: it marks the odd-offset case, where the
        // offset already in the file is raised by 1.
        SetWord(payload + 4 * c.word, c.word == 3 && c.value == 0 ? Word(payload + 12) + 1 : c.value);
        EXPECT_FALSE(Load());
        EXPECT_NE(std::string(GameData_FailureText()).find(c.message), std::string::npos) << GameData_FailureText();
        EXPECT_EQ(EmbeddedImage_Find("logo", false), nullptr) << "no image from a refused chunk";
        // The loaded state and the failure text are global, so both are cleared before the next
        // case writes its file.
        FreeGameData();
        GameData_ClearFailure();
    }
}

TEST_F(EmbeddedImageTest, GroupsRemapTheirOwnPageNumbersAndNothingElse)
{
    GameDescription game;
    Pages(&game);
    // A skeleton sprite without a skeleton adds no texture: every page number
    // of the file's list must still be remapped.
    Group(&game, "world", {0, 1}, {7});
    Group(&game, "ui", {1}, {});
    // Without the texture chunk the groups keep the file's page numbers for
    // the remap below.
    game.omit[DESC_CHUNK_TXTR] = true;
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    ASSERT_EQ(TextureGroup_Count(), 2);
    TextureGroup* world = TextureGroup_Find("world");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->skeletonCount, 1);
    EXPECT_EQ(world->skeletonIds[0], 7);
    // Indexed by the file's page number: page 0 becomes texture 40 and page 1 becomes 41. The
    // world group's {0, 1} must therefore read {40, 41}, and the ui group's {1} must read {41}.
    const int32_t pageToTexture[2] = {40, 41};
    // The remap changes the lists in place, so the group pointer fetched before it shows the new
    // numbers.
    TextureGroup_RemapTextures(pageToTexture, 2);
    ASSERT_EQ(world->textureCount, 2);
    EXPECT_EQ(world->textureIds[0], 40);
    EXPECT_EQ(world->textureIds[1], 41) << "the last page of the list too";
    // Both groups hold texture 41 by now, and the one written first is returned. The old page
    // number 0 no longer finds a group.
    EXPECT_EQ(TextureGroup_FindByTexture(41), world) << "the first group holding the texture";
    EXPECT_EQ(TextureGroup_FindByTexture(40), world);
    EXPECT_EQ(TextureGroup_FindByTexture(0), nullptr);
    EXPECT_EQ(TextureGroup_Find("ui")->textureIds[0], 41);
    EXPECT_EQ(TextureGroup_Find("none"), nullptr);
    EXPECT_EQ(TextureGroup_Find(nullptr), nullptr);
}

TEST_F(EmbeddedImageTest, DamagedTextureGroupChunksAreRefusedWithAMessage)
{
    // Payload offset 0 is the chunk's version, and offset 8 holds the file offset of the first
    // group's record.
    const struct {
        const char* name;
        uint32_t at;  // payload offset of the word
        uint32_t value;
        const char* message;
    } cases[] = {
        {"version 2", 0, 2, "version 2 is above 1"},
        {"a group record past the file", 8, 0x7FFFFFF0u, "group record"},
        {"a group without a record", 8, 0, "no record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameDescription game;
        Pages(&game);
        Group(&game, "world", {0, 1}, {});
        Write(game);
        SetWord(PayloadAt("TGIN") + c.at, c.value);
        EXPECT_FALSE(Load());
        EXPECT_NE(std::string(GameData_FailureText()).find(c.message), std::string::npos) << GameData_FailureText();
        EXPECT_EQ(TextureGroup_Count(), 0);
        FreeGameData();
        GameData_ClearFailure();
    }
    // A list whose count runs past the file.
    GameDescription game;
    Pages(&game);
    Group(&game, "world", {0, 1}, {});
    Write(game);
    // Two steps lead to the list: the payload gives the group's record, and the record's second
    // word gives the offset of its texture list, which starts with a count.
    const uint32_t record = Word(PayloadAt("TGIN") + 8);
    // With 4 bytes to a number, this count makes 0x100000000 bytes, which is 0 when cut to 32
    // bits. The load must refuse it all the same.
    SetWord(Word(record + 4), 0x40000000u);
    EXPECT_FALSE(Load());
    EXPECT_NE(std::string(GameData_FailureText()).find("texture list"), std::string::npos) << GameData_FailureText();
}

}  // namespace
