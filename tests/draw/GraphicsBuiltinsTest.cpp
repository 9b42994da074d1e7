// The graphics built-ins through the registry with script values, where no
// GPU is needed: the shared helpers, the draw state kept between calls, the
// colour built-ins, the switches, calls with too few arguments, and the
// group registering each name once with the argument counts scripts see.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/Header.h"
#include "data/SkeletonSprite.h"
#include "console/Console.h"
#include "draw/GpuStateFunctions.h"
#include "draw/GraphicsHelpers.h"
#include "draw/ImageDrawFunctions.h"
#include "draw/Pixels.h"
#include "draw/ShapeFunctions.h"
#include "draw/SurfaceFunctions.h"
#include "draw/Text.h"
#include "draw/TextureQueryFunctions.h"
#include "ds/BuiltinCallSupport.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/TextureTable.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/Results.h"

namespace {

// Each test starts from reset GPU and text state, opaque black as the draw colour, and a registry
// holding the four drawing groups. The tests call the built-ins by name through CallBuiltin, so a
// name resolves only after SetUp has registered its group.
class GraphicsBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        GPUState_Reset();
        Text_ResetState();
        Draw_SetColour(0);
        Draw_SetAlpha(1.0f);
        ShapeFunctions_Register();
        ImageDrawFunctions_Register();
        TextureQueryFunctions_Register();
        SurfaceFunctions_Register();
    }
    // The registry is emptied so that the next test's registration starts from nothing.
    // DrawEventsEnabled and the skeleton blend modes are put back by hand because the tests below
    // switch them.
    void TearDown() override
    {
        BuiltinFunction_FreeAll();
        GPUState_Reset();
        Text_ResetState();
        DrawEventsEnabled = true;
        SkeletonSprite_SetBlendModes(false);
    }
    ErrorGuard errors;
};

TEST(GraphicsHelpers, ArraysOfRealsAndValues)
{
    Value empty;
    // With a count of 0 no values follow, yet the result is still an array with one row of length
    // 0, so code that looks at the first row finds one.
    MakeArrayOfReals(&empty.Raw(), 0);
    ASSERT_EQ(empty.Kind(), KIND_ARRAY);
    ASSERT_EQ(empty->arr->rowCount, 1) << "one row even when empty";
    EXPECT_EQ(empty.Length(), 0);

    Value reals;
    MakeArrayOfReals(&reals.Raw(), 3, 1.5, -2.0, 3.0);
    ASSERT_EQ(reals.Length(), 3);
    EXPECT_EQ(reals.At(0).real, 1.5);
    EXPECT_EQ(reals.At(2).real, 3.0);

    Value values;
    // Each element takes a pair, a number and a text. A null text picks the number; a text that is
    // not null picks the string, even when it is empty. So (0.0, null) gives a number and (0.0,
    // "") gives a string.
    MakeArrayOfValues(&values.Raw(), 2, 0.0, static_cast<const char*>(nullptr), 0.0, "");
    ASSERT_EQ(values.Length(), 2);
    EXPECT_EQ(values.At(0).Kind(), KIND_NUMBER);
    EXPECT_EQ(values.At(1).Kind(), KIND_STRING) << "an empty text still makes a string";
}

TEST(GraphicsHelpers, TextOfAValueAndPixelFixUps)
{
    // A whole number is written without decimals and a fraction with two places, so 3.0 becomes
    // "3" while 2.5 becomes "2.50". A string passes through unchanged.
    const struct {
        Value value;
        const char* text;
    } cases[] = {{Value(3.0), "3"}, {Value(2.5), "2.50"}, {Value(10.0), "10"}, {Value("ab"), "ab"}};
    for (const auto& c : cases) {
        char* text = nullptr;
        // The buffer comes back through the pointer and belongs to the caller, who releases it
        // with MemFree once the comparison is done.
        Value_ToTextBuffer(&c.value.Raw(), 1024, &text);
        EXPECT_STREQ(text, c.text);
        MemFree(text);
    }
    // Two pixels of four bytes each. The swap exchanges bytes 0 and 2 of each pixel, so 1,2,3,4
    // becomes 3,2,1,4, and the fourth byte stays where it was.
    uint8_t pixel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Pixels_SwapRedBlue(pixel, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    // A size of 1 x 1 covers the first pixel, so byte 3 becomes 255 while the second pixel's byte
    // 7 keeps its 8.
    Pixels_SetOpaque(pixel, 1, 1);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(pixel[7], 8) << "only width x height pixels";
}

TEST_F(GraphicsBuiltins, DrawStatePersistsBetweenCalls)
{
    CallBuiltin("draw_set_colour", {Value(0x123456)});
    CallBuiltin("draw_set_alpha", {Value(0.5)});
    CallBuiltin("draw_set_halign", {Value(1)});
    CallBuiltin("draw_set_valign", {Value(2)});
    CallBuiltin("draw_set_circle_precision", {Value(13)});
    // A rectangle is drawn between the setters and the getters, so the test also shows that
    // drawing leaves the colour, alpha, alignment and precision as they were set.
    CallBuiltin("draw_rectangle", {Value(0), Value(0), Value(1), Value(1), Value(0)});
    EXPECT_EQ(CallBuiltin("draw_get_color", {}).Real(), 0x123456);
    // Alpha is kept as a byte, so 0.5 * 255 = 127.5 is cut to 127 and reads back as about 0.498.
    // The tolerance is one such step.
    EXPECT_NEAR(CallBuiltin("draw_get_alpha", {}).Real(), 0.5, 1.0 / 255);
    EXPECT_EQ(CallBuiltin("draw_get_halign", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("draw_get_valign", {}).Real(), 2);
    EXPECT_EQ(CallBuiltin("draw_get_circle_precision", {}).Real(), 12) << "rounded down to a multiple of 4";
    EXPECT_EQ(Draw_GetColour() >> 24, 127u) << "the alpha rides with the colour";

    // The two factors reach the render states with the numbers the script passed, source first.
    CallBuiltin("draw_set_blend_mode_ext", {Value(2), Value(1)});
    EXPECT_EQ(GPUState_GetRenderState(RS_SRCBLEND), 2);
    EXPECT_EQ(GPUState_GetRenderState(RS_DESTBLEND), 1);
    // The four flags become bits, red in bit 0 and blue in bit 2, giving 1 + 4 = 5. The last
    // argument, 0.4, counts as false, so the alpha bit stays clear.
    CallBuiltin("draw_set_colour_write_enable", {Value(1), Value(0), Value(1), Value(0.4)});
    EXPECT_EQ(GPUState_GetRenderState(RS_COLORWRITEENABLE), 5);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(GraphicsBuiltins, ColourBuiltins)
{
    // Red sits in the low byte, green in the next and blue in the third, so a full blue is 255 *
    // 65536 = 16711680. The parts are not clamped: a red of 300 stays 300 and spills into the
    // green byte. Reading 0x12345678 gives red 0x78, green 0x56 and blue 0x34, with the top byte
    // ignored. A merge amount of 1 gives the second colour.
    const struct {
        const char* name;
        std::vector<Value> args;
        double expected;
    } cases[] = {
        {"make_colour_rgb", {Value(255), Value(0), Value(0)}, 255},
        {"make_color_rgb", {Value(0), Value(0), Value(255)}, 16711680},
        {"make_colour", {Value(300), Value(0), Value(0)}, 300},
        {"make_color", {Value(1), Value(2), Value(3)}, 3 * 65536 + 2 * 256 + 1},
        {"colour_get_green", {Value(static_cast<double>(0x12345678))}, 0x56},
        {"color_get_red", {Value(static_cast<double>(0x12345678))}, 0x78},
        {"colour_get_blue", {Value(static_cast<double>(0x12345678))}, 0x34},
        {"merge_colour", {Value(0), Value(0xFFFFFF), Value(1.0)}, 0xFFFFFF},
        {"color_get_value", {Value(0xFFFFFF)}, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin(c.name, c.args).Real(), c.expected) << c.name;
    EXPECT_EQ(CallBuiltin("make_color_rgb", {Value(7), Value(8), Value(9)}).Real(),
              CallBuiltin("make_colour", {Value(7), Value(8), Value(9)}).Real());
    // A word with the top bit set comes back unsigned.
    EXPECT_GE(CallBuiltin("merge_colour", {Value(-1), Value(-1), Value(0.0)}).Real(), 0.0);
}

TEST_F(GraphicsBuiltins, SwitchesKeptByTheDrawingBuiltins)
{
    // The level is held between 0 and 1 here: 2 reads back as 1, and -1 reads back as 0.
    CallBuiltin("draw_set_swf_aa_level", {Value(2)});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).Real(), 1);
    CallBuiltin("draw_set_swf_aa_level", {Value(-1)});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).Real(), 0);
    // The setter answers -1 whether it switches on or off, so its result says nothing about the
    // state; that has to be read through the getter.
    EXPECT_EQ(CallBuiltin("draw_enable_skeleton_blendmodes", {Value(1)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("draw_get_enable_skeleton_blendmodes", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("draw_enable_skeleton_blendmodes", {Value(0)}).Real(), -1);
    CallBuiltin("draw_enable_drawevent", {Value(0)});
    EXPECT_FALSE(DrawEventsEnabled);
    CallBuiltin("shader_enable_corner_id", {Value(1)});
    EXPECT_TRUE(Draw_GetCornerIds());
    // Switched off again so that the corner ids do not stay on for later drawing.
    CallBuiltin("shader_enable_corner_id", {Value(0)});
    CallBuiltin("surface_depth_disable", {Value(1)});
    EXPECT_EQ(CallBuiltin("surface_get_depth_disable", {}).Real(), 1);
    CallBuiltin("surface_depth_disable", {Value(0)});
    EXPECT_EQ(CallBuiltin("surface_get_depth_disable", {}).Real(), 0);
}

// A built-in never reads past the arguments passed: a short call changes
// nothing and leaves the preset result.
TEST_F(GraphicsBuiltins, ShortCallsReadNothingAndChangeNothing)
{
    // A known colour is set first, so that a short call which changed it anyway would show in the
    // check at the end.
    CallBuiltin("draw_set_colour", {Value(0x00FF00)});
    // The counts stop just short of what each built-in needs; draw_healthbar, for example, gets 10
    // of its 11 arguments and make_colour_rgb 2 of its 3.
    const struct {
        const char* name;
        int passed;
    } cases[] = {
        {"draw_set_colour", 0},        {"draw_rectangle", 4},    {"draw_healthbar", 10},
        {"draw_sprite_ext", 8},        {"draw_text_ext", 4},     {"make_colour_rgb", 2},
        {"surface_create", 1},         {"surface_save_part", 5}, {"draw_surface_general", 14},
        {"texture_set_repeat_ext", 1}, {"string_width_ext", 2},  {"draw_text_ext_transformed_color", 12},
    };
    for (const auto& c : cases) {
        // The arguments that are passed are plain numbers, so no getter has a wrong kind to
        // complain about and the missing argument is what each case tests.
        std::vector<Value> args(static_cast<size_t>(c.passed), Value(1.0));
        const Value result = CallBuiltin(c.name, args);
        EXPECT_EQ(result.Kind(), KIND_NUMBER) << c.name;
        EXPECT_EQ(result.Real(), 0) << c.name;
    }
    // The top byte holds the alpha, so it is masked off before the colour is compared.
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 0x00FF00u);
    EXPECT_FALSE(errors.Occurred());
}

// An argument of the wrong kind is reported by its getter, naming the
// built-in and the argument.
TEST_F(GraphicsBuiltins, WrongKindsAreReportedByTheGetters)
{
    Value array;
    // Writing element 0 turns the fresh value into an array, a kind that the number getters
    // refuse.
    Result_SetReal(GetArrayElementForWrite(&array.Raw(), 0), 1);
    // Arguments are counted from 1 in the messages, so the array in the third place of
    // draw_rectangle is reported as argument 3. Just the start of each message is listed, and for
    // the arrays it stops before the name of the kind.
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* start;
    } cases[] = {
        {"draw_set_colour", {array}, "draw_set_colour argument 1 incorrect type"},
        {"draw_rectangle", {Value(0), Value(0), array, Value(1), Value(0)}, "draw_rectangle argument 3 incorrect type"},
        {"draw_set_halign", {Value("left")}, "draw_set_halign argument 1 incorrect type (string)"},
        {"string_width", {Value::OfKind(KIND_UNDEFINED, 0)}, "string_width argument 1 incorrect type (undefined)"},
    };
    for (const auto& c : cases) {
        CallBuiltin(c.name, c.args);
        // Take hands over the message and leaves the guard empty, so each case sees its own report
        // and not the one before.
        const std::string message = errors.Take();
        // Searching backwards from position 0 can match at the very start and nowhere else, which
        // makes this a test for a prefix.
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << c.name << ": " << message;
    }
}

TEST_F(GraphicsBuiltins, MissingImagesAreReportedWithTheirTexts)
{
    // No image has the index 98 or 99 in this test. The two surface_resize cases show the order of
    // the checks: surface 99 is missing in both, but a width of 8193 is refused for its size
    // before the surface is looked up.
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"draw_sprite", {Value(99), Value(0), Value(0), Value(0)}, "Trying to draw non-existing sprite."},
        {"draw_sprite_pos", std::vector<Value>(11, Value(99)), "Trying to draw non-existing sprite."},
        {"draw_background", {Value(99), Value(0), Value(0)}, "Trying to draw non-existing background."},
        {"draw_surface", {Value(99), Value(0), Value(0)}, "Trying to use non-existing surface."},
        {"surface_getpixel", {Value(99), Value(0), Value(0)}, "Trying to use non-existing surface."},
        {"surface_copy", {Value(98), Value(0), Value(0), Value(99)}, "Trying to use non-existing surface."},
        {"sprite_get_texture", {Value(99), Value(0)}, "Trying to get texture from non-existing sprite."},
        {"background_get_uvs", {Value(99), Value(0)}, "Trying to get texture from non-existing background."},
        {"font_get_texture", {Value(99)}, "trying to get texture from non-existing font"},
        {"surface_resize", {Value(99), Value(8193), Value(100)}, "Invalid surface dimensions"},
        {"surface_resize", {Value(99), Value(10), Value(10)}, "Surface does not exist"},
        {"surface_create_ext", {}, "surface_create_ext() not supported"},
    };
    for (const auto& c : cases) {
        CallBuiltin(c.name, c.args);
        EXPECT_EQ(errors.Take(), c.message) << c.name;
    }
    // The loop compares the messages alone; the results are checked here. These calls report their
    // errors again, so the guard is cleared between them.
    EXPECT_EQ(CallBuiltin("surface_create_ext", {}).Real(), -1);
    errors.Clear();
    EXPECT_EQ(CallBuiltin("surface_getpixel", {Value(99), Value(0), Value(0)}).Real(), 0);
    errors.Clear();
    EXPECT_EQ(CallBuiltin("surface_get_width", {Value(99)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("surface_exists", {Value(99)}).Real(), 0);
}

TEST_F(GraphicsBuiltins, TextureHandlesWithoutATextureGiveTheWholeTexture)
{
    // The eight numbers are left, top, right and bottom on the page, then the x and y offset, then
    // the share of the width and height that is kept. With no texture they describe an uncropped
    // image that fills its page.
    const Value uvs = CallBuiltin("texture_get_uvs", {Value(-1)});
    ASSERT_EQ(uvs.Length(), 8);
    const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(uvs.At(i).real, whole[i]) << i;
    EXPECT_EQ(CallBuiltin("texture_exists", {Value(-1)}).Real(), 0);
    // A handle that leads to no texture answers a width of 1, not 0 or -1.
    EXPECT_EQ(CallBuiltin("texture_get_width", {Value(12345)}).Real(), 1);
}

// The texture global scale takes powers of two only; anything else is a
// fatal error.
TEST_F(GraphicsBuiltins, TextureGlobalScaleTakesPowersOfTwo)
{
    for (int scale : {1, 2, 4}) {
        CallBuiltin("texture_global_scale", {Value(scale)});
        EXPECT_FALSE(errors.Occurred()) << scale;
    }
    // 3 has two bits set, and 0 is not positive, so both are refused with the same message.
    for (int scale : {3, 0}) {
        CallBuiltin("texture_global_scale", {Value(scale)});
        EXPECT_EQ(errors.Take(), "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)")
            << scale;
    }
    // The last scale accepted above was 4, so it is set back to 1 for whatever runs later.
    CallBuiltin("texture_global_scale", {Value(1)});
}

TEST(GraphicsRegistration, EveryNameOnceWithItsCount)
{
    // This test does not use the fixture, so it fills the registry itself and empties it at the
    // end.
    ShapeFunctions_Register();
    ImageDrawFunctions_Register();
    TextureQueryFunctions_Register();
    SurfaceFunctions_Register();
    // The version flag is global, so it is on just while the D3D group registers and off again
    // before anything else looks at it.
    g_IsVersion2Runtime = true;
    D3D_RegisterFunctions();
    g_IsVersion2Runtime = false;
    std::set<std::string> names;
    // Inserting into a set reports false for a name already present, so a name registered twice,
    // by one group or by two, fails here with its text.
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i)
        EXPECT_TRUE(names.insert(BuiltinFunctions[i].name).second) << BuiltinFunctions[i].name << " twice";
    const struct {
        const char* name;
        int32_t count;
    } counts[] = {
        {"draw_sprite_general", 16},
        {"draw_healthbar", 11},
        {"draw_text_ext_transformed_color", 13},
        {"draw_self", 0},
        {"surface_copy_part", 8},
        {"background_get_uvs", 2},
        {"gpu_set_fog", -1},
        {"gpu_get_tex_max_aniso", 1},
        {"gpu_get_tex_max_aniso_ext", 2},
        {"gpu_set_texfilter_ext", 2},
        {"gpu_set_state", 1},
        {"make_color", 3},
    };
    for (const auto& c : counts) {
        int32_t id = -1;
        // The lookup has to stop the test when it fails, because id would still be -1 and the next
        // line uses it as an index.
        ASSERT_TRUE(BuiltinFunction_FindByName(c.name, &id)) << c.name;
        EXPECT_EQ(BuiltinFunctions[id].argCount, c.count) << c.name;
    }
    // Every "colour" name has its "color" twin on the same routine.
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i) {
        std::string name = BuiltinFunctions[i].name;
        const size_t at = name.find("colour");
        if (at == std::string::npos)
            continue;
        // The six letters are replaced where they were found, so "draw_set_colour" becomes
        // "draw_set_color", which must then be in the registry too.
        name.replace(at, 6, "color");
        int32_t twin = -1;
        ASSERT_TRUE(BuiltinFunction_FindByName(name.c_str(), &twin)) << name;
        EXPECT_EQ(BuiltinFunctions[twin].routine, BuiltinFunctions[i].routine) << name;
    }
    BuiltinFunction_FreeAll();
}

}  // namespace
