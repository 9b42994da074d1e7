// The constant table: lookups by name with and without case, the newest
// registration winning, the values the options chunk's texts give, invalid
// names, and the constants that wait for the header to say which runtime the
// game is for.
#include "LoadTestSupport.h"

#include <utility>

#include "data/DataServices.h"
#include "data/Objects.h"
#include "console/Console.h"
#include "vm/RunnerState.h"
#include "vm/ScriptString.h"

namespace {

// Registers the built-in constants before each test, so a test can look up names such as c_red and
// pi at once and lay its own registrations over them. The parameterized fixtures below inherit
// this set-up.
class ConstantsTest : public LoadTest {
public:
    void SetUp() override { Constants_RegisterBuiltins(); }
};

TEST_F(ConstantsTest, FindIgnoresCaseAndResolveDoesNot)
{
    // Find returns a pointer to the stored value, or null for an unknown name, while Resolve
    // reports success and fills a value of the caller's.
    const ScriptValue* red = Constant_Find("C_RED");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->real, 255.0);
    ScriptValue out;
    EXPECT_FALSE(Constant_Resolve("C_RED", &out));
    // After the refused lookup the value reads -1, not the 255 that the case-blind lookup found
    // for the same text.
    EXPECT_EQ(out.real, -1.0);
    EXPECT_TRUE(Constant_Resolve("pi", &out));
    // The expected number is pi in single precision widened to double. The double nearest to pi,
    // 3.141592653589793, would not compare equal.
    EXPECT_EQ(out.real, 3.1415927410125732);
    EXPECT_EQ(Constant_Find("no_such_constant"), nullptr);
}

TEST_F(ConstantsTest, TheNewestRegistrationWins)
{
    // The built-in c_red is 255. Registering the name again is accepted, and from then on both
    // lookups must answer 1.
    Constant_AddReal("c_red", 1.0);
    EXPECT_EQ(Constant_Find("c_red")->real, 1.0);
    ScriptValue out;
    ASSERT_TRUE(Constant_Resolve("c_red", &out));
    EXPECT_EQ(out.real, 1.0);
}

TEST_F(ConstantsTest, AnAssetNameResolvesBeforeAConstant)
{
    // The two objects get the default names __newobject0 and __newobject1, which the lookups below
    // turn back into object indices.
    const int32_t object = Object_Add();
    Object_Add();
    // The constant takes the second object's name on purpose. A result of 77 instead of the index
    // 1 would mean that constants are searched before assets.
    Constant_AddReal("__newobject1", 77.0);
    ScriptValue out;
    ASSERT_TRUE(Constant_Resolve("__newobject1", &out));
    EXPECT_EQ(out.real, 1.0);
    ASSERT_TRUE(Constant_Resolve("__newobject0", &out));
    EXPECT_EQ(out.real, static_cast<double>(object));
}

// A sample of the leaderboard, user-content, time-zone and buffer constants.
const std::pair<const char*, double> kLaterGroups[] = {
    {"lb_sort_none", 0},
    {"lb_sort_descending", 2},
    {"lb_disp_time_ms", 3},
    {"ugc_result_success", 1},
    {"ugc_visibility_private", 2},
    {"ugc_query_RankedByTextSearch", 11},
    {"ugc_sortorder_ForModeration", 6},
    {"ugc_list_Followed", 8},
    {"ugc_match_ControllerBindings", 11},
    {"timezone_local", 0},
    {"timezone_utc", 1},
    {"buffer_vbuffer", 4},
    {"buffer_u8", 1},
    {"buffer_text", 13},
    {"buffer_seek_end", 2},
    {"buffer_surface_copy", 0},
};

TEST_F(ConstantsTest, LeaderboardContentTimeZoneAndBufferConstants)
{
    for (const auto& [name, value] : kLaterGroups) {
        ScriptValue out;
        // Resolve respects case, so mixed-case names such as ugc_query_RankedByTextSearch must be
        // registered in exactly this spelling. The first missing name ends the test, and the
        // streamed name tells which row it was.
        ASSERT_TRUE(Constant_Resolve(name, &out)) << name;
        EXPECT_EQ(out.real, value) << name;
    }
}

// One constant given as text: the name and value as passed in, the name it must be found under
// afterwards, and the number or string it must hold.
struct TextCase {
    const char* name;
    const char* value;
    const char* definedAs;
    double number;     // for number values
    const char* text;  // for string values (null: a number)
};

// The rows cover each way a text is read. Blanks around a name or value are dropped, 0x1F gives 16
// + 15 = 31 and $10 gives 16, quotes are stripped, and a text that names another constant takes
// that constant's value, as c_red gives 255. A null text gives the number 0. 12abc starts with
// digits but is no number as a whole, so it stays a string.
const TextCase kTexts[] = {
    {" spaced\t", "5", "spaced", 5.0, nullptr},
    {"decimal", "-2.5", "decimal", -2.5, nullptr},
    {"hex", "0x1F", "hex", 31.0, nullptr},
    {"dollar_hex", "$10", "dollar_hex", 16.0, nullptr},
    {"yes", "TRUE", "yes", 1.0, nullptr},
    {"no", "false", "no", 0.0, nullptr},
    {"quoted", "\"a b\"", "quoted", 0.0, "a b"},
    {"alias", " c_red ", "alias", 255.0, nullptr},
    {"plain", "hello world", "plain", 0.0, "hello world"},
    {"no_value", nullptr, "no_value", 0.0, nullptr},
    {"_under9", "12abc", "_under9", 0.0, "12abc"},
};

// The base fixture's set-up is needed here too: the alias row can become 255 only if c_red is
// already registered.
class ConstantTextTest : public ConstantsTest, public testing::WithParamInterface<TextCase> {};

TEST_P(ConstantTextTest, TheValueIsReadFromItsText)
{
    const TextCase& c = GetParam();
    ASSERT_TRUE(Constant_AddFromText(c.name, c.value));
    // The lookup uses the expected name and not the one passed in, which is how the row with
    // blanks around its name shows that they were dropped.
    const ScriptValue* value = Constant_Find(c.definedAs);
    ASSERT_NE(value, nullptr);
    if (c.text != nullptr) {
        // The kind is asserted before the content is read, so a text taken for a number, or the
        // reverse, ends the test here.
        ASSERT_EQ(value->Kind(), KIND_STRING);
        EXPECT_STREQ(StringValueText(value), c.text);
    } else {
        ASSERT_EQ(value->Kind(), KIND_NUMBER);
        EXPECT_EQ(value->real, c.number);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ConstantTextTest, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique. The cleaned-up name from the table
                             // serves, with anything else turned into an underscore.
                             std::string name = info.param.definedAs;
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Kept at namespace scope so that the lambda installed as showMessage can fill it without
// capturing anything.
std::vector<std::string> s_boxes;

TEST_F(ConstantsTest, InvalidNamesAreShownAndRefused)
{
    g_DataServices.showMessage = [](const char* text) {
        s_boxes.emplace_back(text);
        return true;
    };
    const int32_t before = Constant_Count();
    // The names fail for different reasons: a leading digit, no text, blanks only, a hyphen and an
    // inner blank. Each must add one box, in this order, so the indices checked below follow the
    // list.
    for (const char* name : {"9lives", "", "   ", "a-b", "x y"})
        EXPECT_FALSE(Constant_AddFromText(name, "1")) << name;
    EXPECT_EQ(Constant_Count(), before);
    ASSERT_EQ(s_boxes.size(), 5u);
    EXPECT_EQ(s_boxes[0], "Constant name 9lives  is not valid.");
    // The message puts one space before the name and two after it. The name of three blanks is
    // trimmed to nothing first, so just those three spaces remain between "name" and "is".
    EXPECT_EQ(s_boxes[2], "Constant name   is not valid.");
    EXPECT_EQ(s_boxes[4], "Constant name x y  is not valid.");
    // A headless run shows no box: the release console has the line.
    const bool headless = Headless;
    Headless = true;
    EXPECT_FALSE(Constant_AddFromText("1st", "1"));
    EXPECT_EQ(s_boxes.size(), 5u);
    // Headless and showMessage are globals that outlive the test, so both are put back; a
    // default-constructed DataServices supplies the original handler.
    Headless = headless;
    g_DataServices.showMessage = DataServices().showMessage;
}

// The two flags after the name go into the header, and the three has-fields tell which groups of
// constants must exist once that header has been read.
struct RuntimeCase {
    const char* name;
    bool version2;
    bool steam;
    bool hasVersion2Group;
    bool hasPsp;
    bool hasCallingConventions;
};

// The calling conventions drop out only when version 2 and Steam come together; version 2 alone
// keeps them. The PSP constant belongs to the legacy runtime only.
const RuntimeCase kRuntimes[] = {
    {"legacy", false, false, false, true, true},
    {"version_2", true, false, true, false, true},
    {"version_2_in_Steam_mode", true, true, true, false, false},
};

class RuntimeGroupTest : public ConstantsTest, public testing::WithParamInterface<RuntimeCase> {};

TEST_P(RuntimeGroupTest, FollowsTheHeaderOnce)
{
    const RuntimeCase& c = GetParam();
    // Before the header is known none of them is there.
    EXPECT_EQ(Constant_Find("ev_gesture"), nullptr);
    EXPECT_EQ(Constant_Find("os_psp"), nullptr);
    EXPECT_EQ(Constant_Find("dll_cdecl"), nullptr);

    GameDescription game;
    game.header.version2Runtime = c.version2;
    game.header.infoFlags = c.steam ? HEADER_INFO_STEAM : 0;
    Write(game);
    // The chunk walk runs straight over the bytes just written. Reading the header chunk is what
    // sets the runtime flag and registers the groups that were waiting for it.
    ASSERT_TRUE(ScanChunks(m_file.data(), static_cast<uint32_t>(m_file.size()))) << GameData_FailureText();
    EXPECT_EQ(g_IsVersion2Runtime, c.version2);
    EXPECT_EQ(Constant_Find("ev_gesture") != nullptr, c.hasVersion2Group);
    EXPECT_EQ(Constant_Find("tf_anisotropic") != nullptr, c.hasVersion2Group);
    EXPECT_EQ(Constant_Find("os_psp") != nullptr, c.hasPsp);
    EXPECT_EQ(Constant_Find("dll_stdcall") != nullptr, c.hasCallingConventions);

    // A second header of the same runtime adds nothing.
    const int32_t count = Constant_Count();
    ASSERT_TRUE(ScanChunks(m_file.data(), static_cast<uint32_t>(m_file.size())));
    // A lookup could not reveal a second registration, because duplicates are accepted and the
    // newest wins with the same value. Only the count shows it.
    EXPECT_EQ(Constant_Count(), count);
}

INSTANTIATE_TEST_SUITE_P(Headers, RuntimeGroupTest, testing::ValuesIn(kRuntimes),
                         [](const testing::TestParamInfo<RuntimeCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(ConstantsTest, PlatformDeviceBrowserAndServiceConstants)
{
    // Several names share a number, such as os_windows with os_win32 and device_tablet with
    // device_ios_ipad, so each name is looked up by itself and never found through its value.
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"os_windows", 0},
        {"os_win32", 0},
        {"os_amazon", 19},
        {"os_llvm_win32", 65536},
        {"os_llvm_winphone", 65543},
        {"device_ios_unknown", -1},
        {"device_emulator", 256},
        {"device_tablet", 2},
        {"device_ios_ipad", 2},
        {"browser_not_a_browser", -1},
        {"browser_ie_mobile", 10},
        {"of_challenge_tie", 2},
        {"leaderboard_type_time_mins_secs", 1},
        {"achievement_challenge_launched", 1011},
        {"achievement_stat_event", 1015},
        {"achievement_filter_friends_alt", 3},
        {"achievement_type_achievement_score", 1},
        {"asset_unknown", -1},
        {"asset_timeline", 8},
        {"ds_type_map", 1},
        {"ds_type_priority", 6},
    };
    for (const auto& c : cases) {
        const ScriptValue* value = Constant_Find(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->real, c.value) << c.name;
    }
    // The on-screen keyboard's constants come with a version-2 header only.
    EXPECT_EQ(Constant_Find("kbv_type_default"), nullptr);
    EXPECT_EQ(Constant_Find("achievement_friends_info")->real, 1003);
}

TEST_F(ConstantsTest, AVersion2HeaderBringsTheKeyboardConstants)
{
    GameDescription game;
    // No keyboard constant exists before a header is read, as the test above checks, so finding
    // them after the scan shows that the version-2 flag brought them.
    game.header.version2Runtime = true;
    Write(game);
    ASSERT_TRUE(ScanChunks(m_file.data(), static_cast<uint32_t>(m_file.size()))) << GameData_FailureText();
    EXPECT_EQ(Constant_Find("kbv_type_phone_name")->real, 6);
    EXPECT_EQ(Constant_Find("kbv_returnkey_emergency")->real, 11);
    EXPECT_EQ(Constant_Find("kbv_autocapitalize_characters")->real, 3);
}

}  // namespace
