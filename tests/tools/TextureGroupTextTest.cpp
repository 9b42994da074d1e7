// The texture_group and embedded_image statements of the text form: lists
// read into the group's five lists, and the errors that name their line.
#include <gtest/gtest.h>

#include <string>

#include "datafile/DescriptionText.h"
#include "datafile/TextureGroupChunks.h"

namespace {

// Feeds short description texts through Desc_ParseText and checks both outcomes. A good text fills
// game.textureGroups, where a group keeps a count and a first index for each of its lists, while
// the ids themselves sit in the shared game.textureGroupIds. A bad text makes the parser return
// false and leaves a message with the line number in the DescError.
TEST(TextureGroupText, ListsAreReadInTheirOrder)
{
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText("texture_group world textures=\"0 2\" sprites=\"5\" fonts=\"1 3 4\"\n"
                               "texture_group empty\n",
                               &game, &error))
        << error.text;
    ASSERT_EQ(game.textureGroups.Count(), 2);
    const DescTextureGroup& world = game.textureGroups[0];
    EXPECT_STREQ(world.name, "world");
    // Two textures, one sprite and three fonts; a list with no setting in the text counts 0.
    const int32_t expected[DESC_GROUP_LISTS] = {2, 1, 0, 3, 0};
    for (int list = 0; list < DESC_GROUP_LISTS; ++list)
        EXPECT_EQ(world.count[list], expected[list]) << list;
    // first is a start index into the shared id array, so the second id of "0 2" is at first + 1.
    EXPECT_EQ(game.textureGroupIds[world.first[DESC_GROUP_TEXTURES] + 1], 2);
    EXPECT_EQ(game.textureGroupIds[world.first[DESC_GROUP_FONTS] + 2], 4);
    for (int list = 0; list < DESC_GROUP_LISTS; ++list)
        EXPECT_EQ(game.textureGroups[1].count[list], 0);
}

TEST(TextureGroupText, BadListsAndMissingBackgroundsNameTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"texture_group g textures=\"0 x\"\n", "line 1: texture_group: 'x' is not an index"},
        {"texture_group g fonts=\"-1\"\n", "line 1: texture_group: '-1' is not an index"},
        {"\ntexture_group g colour=\"1\"\n", "line 2: texture_group: unknown setting"},
        {"embedded_image pt_shape_disk\n", "line 1: embedded_image needs background=NAME"},
        {"embedded_image pt_shape_disk background=sky\n", "line 1: embedded_image: no background named 'sky'"},
    };
    for (const auto& c : cases) {
        GameDescription game;
        DescError error;
        EXPECT_FALSE(Desc_ParseText(c.text, &game, &error)) << c.text;
        EXPECT_NE(std::string(error.text).find(c.message), std::string::npos) << error.text;
    }
}

}  // namespace
