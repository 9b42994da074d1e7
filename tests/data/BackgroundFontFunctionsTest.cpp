// The background and font built-ins through the registry: defaults of
// missing assets, the messages of changes to missing ones, preload by
// argument count, PNG saves through the save area, residency messages, and
// fonts from files in the save area and from sprites.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/Background.h"
#include "data/BackgroundFunctions.h"
#include "data/BackgroundTable.h"
#include "data/FontFileSupport.h"
#include "data/Font.h"
#include "data/FontFunctions.h"
#include "data/FontTable.h"
#include "data/FreeTypeCache.h"
#include "data/ResourceFunctionsSupport.h"
#include "data/Sprite.h"
#include "data/SpriteFunctions.h"
#include "data/SpriteTable.h"
#include "ds/BuiltinCallSupport.h"
#include "render/RenderTestSupport.h"
#include "render/TextureHandle.h"
#include "render/VertexBuilder.h"
#include "render/TextureTable.h"
#include "vm/ErrorTestSupport.h"

namespace {

// Calls the built-ins by name with lists of values, as a script would, and checks results,
// messages and the assets left in the tables. The functions must be registered before the first
// call, which SetUp does; TearDown frees the assets and then the registry. Messages come by two
// ways: errors are collected by an ErrorGuard and plain lines by a ConsoleCapture, and either must
// exist before the call it is to observe.
class BackgroundFontFunctionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Font_Reset();
        SpriteFunctions_Register(true);
        BackgroundFunctions_Register();
        FontFunctions_Register();
    }
    void TearDown() override
    {
        Font_FreeAll();
        Background_FreeAll();
        Sprite_FreeAll();
        TextureHandle_ForgetAllPages();
        BuiltinFunction_FreeAll();
        // Both settings outlive a test, and the last test here expects to find them at on and
        // 1024.
        FreeType_SetAntialias(true);
        FreeType_SetDynamicTextureSize(1024);
    }
    // For results that are numbers; text results are read from CallBuiltin directly.
    static double Real(const char* name, std::vector<Value> args) { return CallBuiltin(name, args).Real(); }
};

TEST_F(BackgroundFontFunctionsTest, MissingAssetsGiveTheirDefaults)
{
    // Nothing has been added, so index 4 names no asset. The defaults are not uniform: the
    // background getters answer -1, while a font's size, bold and italic answer 0 and its
    // character range -1.
    const struct {
        const char* name;
        double expected;
    } cases[] = {
        {"background_exists", 0},
        {"background_get_width", -1},
        {"background_get_height", -1},
        {"background_get_transparent", -1},
        {"background_get_smooth", -1},
        {"background_get_preload", -1},
        {"font_exists", 0},
        {"font_get_size", 0},
        {"font_get_bold", 0},
        {"font_get_italic", 0},
        {"font_get_first", -1},
        {"font_get_last", -1},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Real(test.name, {4}), test.expected) << test.name;
    // The short and the long name of each function must give the same answer.
    for (const char* name : {"background_name", "background_get_name", "font_name", "font_get_name"})
        EXPECT_EQ(CallBuiltin(name, {4}).Text(), "<undefined>") << name;
    // The font's file name is empty for a missing font, unlike its asset name, which is
    // "<undefined>".
    EXPECT_EQ(CallBuiltin("font_get_fontname", {4}).Text(), "");
}

TEST_F(BackgroundFontFunctionsTest, ChangesOfMissingAssetsAreReported)
{
    ErrorGuard errors;
    // The rows that would make a new asset answer -1 and the others 0. In the last row font 0 is
    // missing as well as sprite 4, yet only the sprite is reported: it is checked first, and the
    // call stops there.
    const struct {
        const char* name;
        std::vector<Value> args;
        double expected;
        const char* message;
    } cases[] = {
        {"background_replace", {4, "a.png", 0, 0}, 0, "Trying to replace non-existing background."},
        {"background_delete", {4}, 0, "Trying to delete non-existing background."},
        {"background_duplicate", {4}, -1, "Trying to duplicate non-existing background."},
        {"background_assign", {0, 4}, 0, "Error assigning a background."},
        {"background_save", {4, "b.png"}, 0, "Trying to save non-existing background bitmap."},
        {"font_delete", {4}, 0, "Trying to delete non-existing font."},
        {"font_add_sprite", {4, 32, 1, 0}, -1, "Trying to create font from non-existing sprite."},
        {"font_add_sprite_ext", {4, "ab", 1, 0}, -1, "Trying to create font from non-existing sprite."},
        {"font_replace_sprite", {0, 4, 32, 1, 0}, 0, "Trying to replace font from non-existing sprite."},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Real(test.name, test.args), test.expected) << test.name;
        // Take also empties the guard, so each row is compared with its own message alone.
        EXPECT_EQ(errors.Take(), test.message) << test.name;
    }
}

TEST_F(BackgroundFontFunctionsTest, PreloadFollowsTheArgumentCount)
{
    // With three arguments preload is left out and counts as on; the fourth argument of the next
    // call and the sixth of the gradient turn it off.
    const int32_t three = static_cast<int32_t>(Real("background_create_colour", {4, 2, 0x0000FF}));
    const int32_t four = static_cast<int32_t>(Real("background_create_color", {4, 2, 0x0000FF, 0}));
    const int32_t gradient = static_cast<int32_t>(Real("background_create_gradient", {4, 2, 0, 0xFFFFFF, 0, 0}));
    EXPECT_EQ(Real("background_get_preload", {three}), 1);
    EXPECT_EQ(Real("background_get_preload", {four}), 0);
    EXPECT_EQ(Real("background_get_preload", {gradient}), 0);
    EXPECT_EQ(Real("background_get_width", {three}), 4);
    EXPECT_EQ(Real("background_get_height", {four}), 2);
    // A side no image may have leaves the new background empty.
    {
        // The inner block limits the capture to the two oversized calls.
        ConsoleCapture capture;
        const int32_t huge = static_cast<int32_t>(Real("background_create_colour", {100000, 100000, 0}));
        EXPECT_EQ(Real("background_get_width", {huge}), 0);
        const int32_t tall = static_cast<int32_t>(Real("background_create_gradient", {4, 70000, 0, 0, 1}));
        EXPECT_EQ(Real("background_get_height", {tall}), 0);
        EXPECT_EQ(capture.console.text, "background_create_colour: size 100000 x 100000 is too large\n"
                                        "background_create_gradient: size 4 x 70000 is too large\n");
    }
    // A screen grab that gives nothing (no device) still appends an empty
    // background and answers its index.
    const int32_t grabbed = static_cast<int32_t>(Real("background_create_from_screen", {0, 0, 8, 8, 0, 0}));
    // The two refused images kept their slots, gradient + 1 and gradient + 2, so the grab comes
    // third.
    EXPECT_EQ(grabbed, gradient + 3);
    EXPECT_EQ(Real("background_exists", {grabbed}), 1);
    EXPECT_EQ(Real("background_get_width", {grabbed}), 0);
}

TEST_F(BackgroundFontFunctionsTest, SaveWritesThePixelsAsAPngInsideTheSaveArea)
{
    TempSaveArea area;
    ConsoleCapture capture;
    const int32_t red = static_cast<int32_t>(Real("background_create_colour", {3, 2, 0x0000FF}));
    // The test makes no bg folder itself, so the save has to create it.
    CallBuiltin("background_save", {red, "bg/red.png"});
    int32_t width = 0, height = 0;
    // Six pixels for 3 x 2. The colour 0x0000FF has red in its low byte, and the saved pixel adds
    // full alpha in the top byte: 0xFF0000FF.
    EXPECT_EQ(area.ReadPng("bg/red.png", &width, &height), std::vector<uint32_t>(6, 0xFF0000FFu));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // The name climbs out of the save area, so the file must not appear and a message must.
    CallBuiltin("background_save", {red, "../outside.png"});
    EXPECT_FALSE(area.Has("../outside.png"));
    // rfind with position 0 tests only the start of the text, because the rest of the message is
    // not fixed here.
    EXPECT_EQ(capture.console.text.rfind("Error! not allowing save with filename '", 0), 0u);
    capture.console.text.clear();
    // A background without an image of its own says so.
    const int32_t empty = Background_AddEmpty();
    CallBuiltin("background_save", {empty, "empty.png"});
    EXPECT_EQ(capture.console.text, "background_save() failed - no bitmap data available\n");
    EXPECT_FALSE(area.Has("empty.png"));
}

TEST_F(BackgroundFontFunctionsTest, ResidencyRowsReportAndGoOn)
{
    ConsoleCapture capture;
    // Flushes of the batch since the test began.
    const uint64_t start = VertexBuilder_GetStats().flushes;
    // Reads the counter anew at each call; only the starting value is captured.
    auto flushes = [start] { return VertexBuilder_GetStats().flushes - start; };
    const int32_t background = static_cast<int32_t>(Real("background_create_colour", {2, 2, 0}));
    // A missing background answers 0 after its line, not -1.
    EXPECT_EQ(Real("background_flush", {9}), 0);
    EXPECT_EQ(capture.console.text, "background_flush: Background id 9 not found\n");
    EXPECT_EQ(flushes(), 0u);
    // The result is 0 for a known and for an unknown background alike; only the flush count and
    // the console line tell them apart.
    EXPECT_EQ(Real("background_flush", {background}), 0);
    EXPECT_EQ(flushes(), 1u);

    capture.console.text.clear();
    // A bare index is refused as a whole with -1, even though it names a background that exists.
    // No flush happens here either, as the count at the end shows.
    EXPECT_EQ(Real("background_prefetch_multi", {background}), -1);
    EXPECT_EQ(capture.console.text, "background_prefetch_multi: parameter should be array of sprite indices\n");

    Value list;
    // The array value is put together by hand, since the call needs a real script array as its
    // single argument.
    list->kind = KIND_ARRAY;
    list->flags = 0;
    list->arr = ScriptArray::Create(&list.Raw());
    // One usable background, one entry of the wrong type and one index that does not exist.
    const Value entries[] = {Value(background), Value("x"), Value(9)};
    // Filled from the last index down, so the first write already reaches the full length and the
    // others fall inside it.
    for (int32_t n = 2; n >= 0; --n)
        ArraySetValue(&list.Raw(), &entries[n].Raw(), n);
    capture.console.text.clear();
    // A bad entry costs one line, in array order, and the loop goes on. Only entry 0 leads to a
    // flush, which takes the count from 1 to 2.
    EXPECT_EQ(Real("background_flush_multi", {list}), 0);
    EXPECT_EQ(capture.console.text, "background_flush_multi: array entry 1 has wrong type\n"
                                    "background_flush_multi: Background id 9 not found\n");
    EXPECT_EQ(flushes(), 2u);
}

TEST_F(BackgroundFontFunctionsTest, FontsFromFilesReadThroughTheSaveArea)
{
    TempSaveArea area;
    std::error_code error;
    // The error_code form reports a failed copy instead of throwing, so the assertion below can
    // name the package to install.
    std::filesystem::copy_file(kDebianMonoFont, area.Root() + "/mono.ttf", error);
    ASSERT_FALSE(error) << "fonts-dejavu-core installed?";
    // Size 14, bold on, characters 32 to 127; the getters below must give these back.
    const int32_t font = static_cast<int32_t>(Real("font_add", {"mono.ttf", 14, 1, 0, 32, 127}));
    EXPECT_EQ(CallBuiltin("font_get_name", {font}).Text(), "__newfont" + std::to_string(font));
    EXPECT_EQ(CallBuiltin("font_get_fontname", {font}).Text(), "mono.ttf");
    EXPECT_EQ(Real("font_get_size", {font}), 14);
    EXPECT_EQ(Real("font_get_bold", {font}), 1);
    EXPECT_EQ(Real("font_get_last", {font}), 127);
    EXPECT_GT(Font_Get(font)->GetGlyphCount(), 0);
    // A file that does not load, or a name the rules refuse, still gives a
    // font, without glyphs.
    for (const char* name : {"missing.ttf", "../mono.ttf"}) {
        // The index alone does not tell a script that loading failed: the font exists and simply
        // has no glyphs. The second name is refused for leaving the save area, although mono.ttf
        // itself lies inside it.
        const int32_t none = static_cast<int32_t>(Real("font_add", {name, 14, 0, 0, 32, 127}));
        EXPECT_EQ(Real("font_exists", {none}), 1) << name;
        EXPECT_EQ(Font_Get(none)->GetGlyphCount(), 0) << name;
    }
}

TEST_F(BackgroundFontFunctionsTest, SpriteFontsAndTheirReplacements)
{
    ErrorGuard errors;
    // Sprites of two and of three frames.
    int32_t sprites[2] = {};
    for (int32_t n = 0; n < 2; ++n) {
        sprites[n] = Sprite_AddEmpty();
        TBitmap* image = ImageOf(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
        Sprite_Get(sprites[n])->CreateFromBitmap(image, true, false, false, true, 0, 0, true);
        // CreateFromBitmap makes the first frame and this loop adds n + 1 more: two frames for
        // sprite 0 and three for sprite 1.
        for (int32_t frame = 0; frame <= n; ++frame)
            Sprite_Get(sprites[n])->AddFrameFromBitmap(image, false, false, true);
        delete image;
    }
    const int32_t font = static_cast<int32_t>(Real("font_add_sprite", {sprites[0], 65, 1, 0}));
    EXPECT_EQ(Font_Get(font)->GetSpriteIndex(), sprites[0]);
    EXPECT_EQ(Real("font_delete", {font}), 1);
    // The font is gone but its slot stays in the table, which the replacement below depends on.
    EXPECT_EQ(Real("font_exists", {font}), 0);
    // The deleted slot is reported and still filled.
    EXPECT_EQ(Real("font_replace_sprite_ext", {font, sprites[1], "xyz", 1, 0}), 1);
    EXPECT_EQ(errors.Take(), "Trying to replace non-existing font.");
    ASSERT_EQ(Real("font_exists", {font}), 1);
    // The font must now refer to the second sprite, which shows that the slot was filled afresh.
    EXPECT_EQ(Font_Get(font)->GetSpriteIndex(), sprites[1]);
    // Out of the table, nothing is filled.
    EXPECT_EQ(Real("font_replace_sprite", {font + 5, sprites[1], 65, 1, 0}), 0);
    EXPECT_EQ(errors.Take(), "Trying to replace non-existing font.");
}

TEST_F(BackgroundFontFunctionsTest, FontSettingsAreKept)
{
    EXPECT_EQ(Real("font_add_get_enable_aa", {}), 1);
    CallBuiltin("font_add_enable_aa", {0});
    EXPECT_EQ(Real("font_add_get_enable_aa", {}), 0);
    EXPECT_EQ(Real("font_get_dynamic_texture_size", {}), 1024);
    // Even a negative size is stored as given, with no clamping; TearDown puts 1024 back.
    CallBuiltin("font_set_dynamic_texture_size", {-3});
    EXPECT_EQ(Real("font_get_dynamic_texture_size", {}), -3);
}

}  // namespace
