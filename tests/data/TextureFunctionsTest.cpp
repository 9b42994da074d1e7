// The texture built-ins without a GPU: the group queries and their argument
// check, group names that no group has, and which texture messages the
// debug level lets through.
#include <gtest/gtest.h>

#include <string>

#include "LoadTestSupport.h"
#include "data/TextureFunctions.h"
#include "data/TextureGroup.h"
#include "datafile/AssetChunks.h"
#include "datafile/TextureGroupChunks.h"
#include "ds/BuiltinCallSupport.h"
#include "render/GPUTexture.h"
#include "render/RenderTestSupport.h"
#include "vm/ErrorTestSupport.h"

namespace {

// Loads a small data file with one group, "world", holding two textures and three sprites, and
// registers the built-ins so that tests can call them by name.
class TextureFunctionsTest : public LoadTest {
protected:
    void SetUp() override
    {
        static const uint8_t kBlob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        GameDescription game;
        Desc_AddTexture(&game, kBlob, 8);
        Desc_AddTexture(&game, kBlob, 8);
        const int32_t textures[] = {0, 1};
        const int32_t sprites[] = {4, 9, 2};
        // Lists and counts are matched by position: textures first, then sprites, and the other
        // three kinds are left empty.
        const int32_t* lists[DESC_GROUP_LISTS] = {textures, sprites, nullptr, nullptr, nullptr};
        const int32_t counts[DESC_GROUP_LISTS] = {2, 3, 0, 0, 0};
        Desc_AddTextureGroup(&game, "world", lists, counts);
        // Without the texture chunk the group keeps the file's page numbers
        // for the remap below.
        game.omit[DESC_CHUNK_TXTR] = true;
        Write(game);
        ASSERT_TRUE(Load()) << GameData_FailureText();
        // Page 0 becomes texture 40 and page 1 texture 41, so the group's list {0, 1} turns into
        // {40, 41}, the ids the tests look for.
        const int32_t pageToTexture[2] = {40, 41};
        TextureGroup_RemapTextures(pageToTexture, 2);
        TextureFunctions_Register(true);
    }
    void TearDown() override
    {
        // The debug level is kept between calls, so it is put back to 0 here to stop it from
        // reaching the next test.
        CallBuiltin("texture_debug_messages", {0});
        LoadTest::TearDown();
    }
};

TEST_F(TextureFunctionsTest, GroupQueriesListTheGroupsIds)
{
    EXPECT_EQ(CallBuiltin("texturegroup_get_textures", {"world"}).Row(), (std::vector<double>{40, 41}));
    EXPECT_EQ(CallBuiltin("texturegroup_get_sprites", {"world"}).Row(), (std::vector<double>{4, 9, 2}));
    // An unknown group still gives an array, only an empty one, so a script can loop over the
    // result without checking it first.
    const Value none = CallBuiltin("texturegroup_get_sprites", {"nowhere"});
    EXPECT_EQ(none.Kind(), KIND_ARRAY);
    EXPECT_EQ(none.Length(), 0);

    ErrorGuard errors;
    // One argument too many is enough to be refused: the call reports an error and gives -1
    // instead of an array.
    EXPECT_EQ(CallBuiltin("texturegroup_get_fonts", {"world", 2}).Real(), -1);
    EXPECT_NE(errors.Report().find("texturegroup_get_fonts() - needs the name of the texture group"), std::string::npos)
        << errors.Report();
}

TEST_F(TextureFunctionsTest, UnknownGroupsAndIdsLeaveMinusOne)
{
    ConsoleCapture capture;
    EXPECT_EQ(CallBuiltin("texture_flush", {"nowhere"}).Real(), -1);
    EXPECT_EQ(CallBuiltin("texture_prefetch", {"nowhere"}).Real(), -1);
    EXPECT_EQ(capture.console.text, "texture_flush(): Texture group nowhere not found\n"
                                    "texture_prefetch(): Texture group nowhere not found\n");
    // Ids that no texture has give -1 from the flush but 0, meaning not ready, from the query.
    EXPECT_EQ(CallBuiltin("texture_flush", {12345}).Real(), -1);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {12345}).Real(), 0);
}

TEST_F(TextureFunctionsTest, TheDebugLevelChoosesWhichMessagesAreWritten)
{
    CaptureConsole release;
    tagIConsole* previous = ReleaseConsole;
    // The console is a global pointing at a local of this test, so it must be restored before the
    // test returns.
    ReleaseConsole = &release;
    // Texture 41 belongs to "world" and 7 to no group, while -1 stands for a texture without an
    // id.
    GPUTexture grouped{};
    grouped.id = 41;
    grouped.width = 256;
    grouped.height = 128;
    GPUTexture loose = grouped;
    loose.id = 7;
    GPUTexture unnamed = grouped;
    unnamed.id = -1;

    const struct {
        int level;
        std::string expected;
    } cases[] = {
        {0, ""},
        {1, "Texture flushed - Group: \"world\", Texture ID: 41, Width: 256, Height 128\n"},
        {2, "Texture flushed - Group: \"world\", Texture ID: 41, Width: 256, Height 128\n"
            "Texture flushed - Group: None, Texture ID: 7, Width: 256, Height 128\n"},
    };
    // Level 0 writes nothing, level 1 only textures in a group, and level 2 also those without
    // one. The id -1 and the null texture are passed at each level and must never add a line.
    for (const auto& test : cases) {
        release.text.clear();
        CallBuiltin("texture_debug_messages", {test.level});
        Texture_LogFlush(&grouped);
        Texture_LogFlush(&loose);
        Texture_LogFlush(&unnamed);
        Texture_LogFlush(nullptr);
        EXPECT_EQ(release.text, test.expected) << "level " << test.level;
    }
    release.text.clear();
    // The level is still 2 from the last case, so the unpack message is let through.
    Texture_LogUnpack(&grouped);
    EXPECT_EQ(release.text, "Texture unpacked - Group: \"world\", Texture ID: 41, Width: 256, Height 128\n");
    ReleaseConsole = previous;
}

}  // namespace
