// The resource group of the registration table: its names in table order for each kind of
// runtime, the version-only rows, aliases sharing one routine, argument
// counts and flags.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "data/Header.h"
#include "console/Console.h"
#include "platform/Builtins.h"
#include "vm/BuiltinFunction.h"

namespace {

// The registry index of a name, or -1.
int32_t IndexOf(const char* name)
{
    // A plain scan that stops at the first row with the name, so if a name were registered twice
    // only the lower index would be seen.
    for (int32_t n = 0; n < BuiltinFunctionCount; ++n)
        if (strcmp(BuiltinFunctions[n].name, name) == 0)
            return n;
    return -1;
}

// The parameter is the kind of runtime: false for version 1, true for version 2. Each test below
// runs once for each, on a table holding the resource group alone.
class ResourceRegistrationTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The table is emptied first because the tests check the total count and absolute
        // positions; rows left by another test would shift both. The version flag has to be set
        // before the group is registered, since it decides which rows go in.
        BuiltinFunction_FreeAll();
        m_wasVersion2 = g_IsVersion2Runtime;
        g_IsVersion2Runtime = GetParam();
        Builtins_RegisterGroup("Resource..");
    }
    void TearDown() override
    {
        // Both the table and the flag are global, so both are put back for whatever test runs
        // next.
        BuiltinFunction_FreeAll();
        g_IsVersion2Runtime = m_wasVersion2;
    }

private:
    bool m_wasVersion2 = false;
};

TEST_P(ResourceRegistrationTest, NamesComeInTableOrder)
{
    const bool version2 = GetParam();
    // The count is one more than the last anchor below: asset_get_type sits at 208 or 196, giving
    // 209 or 197 rows.
    EXPECT_EQ(BuiltinFunctionCount, version2 ? 209 : 197);
    const int32_t first = IndexOf("sprite_name");
    // The test stops here if the first row is missing, because a first of -1 would move every
    // relative id computed below by one.
    ASSERT_EQ(first, 0);
    // Ids relative to the first row, {version 1, version 2}; -1 where the
    // kind of runtime has no such row.
    const std::map<std::string, std::pair<int32_t, int32_t>> anchors = {
        {"sprite_get_tpe", {21, 21}},     {"sprite_flush_multi", {44, 44}},
        {"sprite_set_speed", {-1, 45}},   {"sprite_get_speed", {-1, 47}},
        {"background_name", {45, 48}},    {"background_flush_multi", {70, 73}},
        {"texture_is_ready", {-1, 74}},   {"texture_debug_messages", {-1, 81}},
        {"sound_name", {71, 82}},         {"audio_delete", {81, 92}},
        {"font_name", {82, 93}},          {"font_get_dynamic_texture_size", {100, 111}},
        {"script_exists", {101, 112}},    {"script_execute", {104, 115}},
        {"path_name", {105, 116}},        {"timeline_name", {139, 150}},
        {"object_name", {150, 161}},      {"object_get_depth", {156, -1}},
        {"object_set_depth", {157, -1}},  {"object_is_ancestor", {162, 171}},
        {"room_name", {174, 183}},        {"room_set_view", {185, -1}},
        {"room_set_viewport", {-1, 194}}, {"room_get_viewport", {-1, 195}},
        {"room_tile_clear", {194, 204}},  {"room_get_camera", {-1, 205}},
        {"room_set_camera", {-1, 206}},   {"asset_get_index", {195, 207}},
        {"asset_get_type", {196, 208}},
    };
    // The distance between the two columns changes at each version-only run. It is 3 after the
    // sprite rows (45 against 48), 11 after the texture rows (71 against 82), 9 after the object
    // rows, and 12 at the end, which matches 209 - 197.
    for (const auto& [name, ids] : anchors) {
        const int32_t expected = version2 ? ids.second : ids.first;
        const int32_t index = IndexOf(name.c_str());
        // An absent name stays -1 instead of having first subtracted, so it can be compared
        // directly with the -1 entries of the map.
        EXPECT_EQ(index < 0 ? -1 : index - first, expected) << name;
    }
}

TEST_P(ResourceRegistrationTest, AliasesShareOneRoutine)
{
    const char* const pairs[][2] = {
        {"sprite_name", "sprite_get_name"},
        {"background_name", "background_get_name"},
        {"background_create_color", "background_create_colour"},
        {"sound_name", "sound_get_name"},
        {"sound_delete", "audio_delete"},
        {"font_name", "font_get_name"},
        {"path_name", "path_get_name"},
        {"timeline_name", "timeline_get_name"},
        {"object_name", "object_get_name"},
        {"room_name", "room_get_name"},
        {"room_set_background_color", "room_set_background_colour"},
    };
    // Both indices are asserted before they are used to read the table. The two must also differ:
    // an alias is a second row with its own id, and only the routine is shared.
    for (const auto& pair : pairs) {
        const int32_t a = IndexOf(pair[0]);
        const int32_t b = IndexOf(pair[1]);
        ASSERT_GE(a, 0) << pair[0];
        ASSERT_GE(b, 0) << pair[1];
        EXPECT_NE(a, b);
        EXPECT_EQ(BuiltinFunctions[a].routine, BuiltinFunctions[b].routine) << pair[0];
    }
}

TEST_P(ResourceRegistrationTest, CountsAndFlagsFollowTheTable)
{
    // The names here must exist in both kinds of runtime, as the loop asserts each one in both
    // runs; a version-only name such as sprite_set_speed would fail for version 1. A count of -1
    // is a legal value, so the field is signed, and 0 means exactly no arguments.
    const struct {
        const char* name;
        int32_t argCount;
        uint8_t flag;
    } rows[] = {
        {"script_execute", -1, 0},        {"sprite_collision_mask", 9, 0},
        {"font_set_cache_size", 2, 0},    {"sprite_get_tpe", 2, 0},
        {"sprite_set_offset", 3, 1},      {"sprite_create_from_surface", 9, 1},
        {"background_get_preload", 1, 0}, {"background_create_from_screen", 6, 1},
        {"sound_restore", 1, 0},          {"sound_add", 3, 1},
        {"font_get_last", 1, 0},          {"font_add_enable_aa", 1, 1},
        {"font_add_get_enable_aa", 0, 1}, {"font_add", 6, 1},
        {"path_get_speed", 2, 0},         {"path_set_kind", 2, 1},
        {"object_is_ancestor", 2, 0},     {"object_set_sprite", 2, 1},
        {"room_get_name", 1, 0},          {"room_set_width", 2, 1},
        {"room_tile_add_ext", 12, 1},     {"asset_get_type", 1, 1},
    };
    for (const auto& row : rows) {
        const int32_t index = IndexOf(row.name);
        ASSERT_GE(index, 0) << row.name;
        EXPECT_EQ(BuiltinFunctions[index].argCount, row.argCount) << row.name;
        EXPECT_EQ(BuiltinFunctions[index].flag, row.flag) << row.name;
    }
}

// The lambda gives the two runs readable suffixes, Version1 for false and Version2 for true, in
// place of numbers.
INSTANTIATE_TEST_SUITE_P(BothRuntimes, ResourceRegistrationTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Version2" : "Version1"; });

}  // namespace
