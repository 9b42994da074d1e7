// Stored 3D models and the legacy 3D built-ins: the model text written and
// read back (and refused when it is not a whole model), recordings made
// once per texture and dropped when items are added, models of lines and
// triangles read back as pixels, recolouring, models saved into binary
// buffers and loaded from them, and the lights' getters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferFunctions.h"
#include "buffer/BufferTable.h"
#include "ds/BuiltinCallSupport.h"
#include "draw/D3DFunctions.h"
#include "draw/Model3D.h"
#include "io/LoadSave.h"
#include "io/SaveArea.h"
#include "render/D3DStateManager.h"
#include "render/DrawState.h"
#include "render/GraphicsRecorder.h"
#include "render/LegacyTransform.h"
#include "render/RenderTestSupport.h"
#include "render/VertexBuilder.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"
#include "vm/MemoryManager.h"

namespace {

// Calls the model and light built-ins by name and checks what they leave behind: item lists, saved
// text, buffer bytes, recording counts and pixels. Each fixture test gets its own temporary
// folder, which is both the save area and the working directory, so a relative name means the same
// file to the test and to the built-ins. The built-in table, models, buffers and lights outlive a
// test, so the teardown empties or resets them. The test of strips and fans needs none of this and
// calls the recorder directly.
class ModelTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        // mkdtemp writes the real name over the six X's, so the pattern is a local array and is
        // copied to m_folder only afterwards.
        char pattern[] = "/tmp/model_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        SaveArea_SetRoot(m_folder.c_str());
        // The old working directory is noted before the change, since the teardown has to return
        // to it.
        ASSERT_NE(getcwd(m_home, sizeof m_home), nullptr);
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
        Register(false);
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        Model3D_FreeAll();
        Buffer_FreeAll();
        D3DFunctions_ResetLights();
        BuiltinFunction_FreeAll();
        g_IsVersion2Runtime = false;
        SaveArea_SetRoot(nullptr);
        // The process leaves the folder before it is removed; otherwise later tests would start in
        // a directory that no longer exists.
        EXPECT_EQ(chdir(m_home), 0);
        EXPECT_EQ(system(("rm -rf " + m_folder).c_str()), 0);
        GpuTest::TearDown();
    }
    // Rebuilds the built-in table for one runtime version. The old table is freed first so that no
    // name from the other version lingers, and the flag is set before registering because the set
    // of names depends on it: after Register(true), d3d_model_save_buffer is not found.
    void Register(bool version2)
    {
        BuiltinFunction_FreeAll();
        g_IsVersion2Runtime = version2;
        D3DFunctions_Register();
        D3DFunctions_RegisterModelBuffers();
    }
    // Takes numbers only, turning each into a Value through the vector's range constructor. Calls
    // that pass a file name or read back a row go through CallBuiltin instead.
    static double Call(const char* name, const std::vector<double>& numbers)
    {
        return CallBuiltin(name, std::vector<Value>(numbers.begin(), numbers.end())).Real();
    }
    // Binary mode keeps line ends as given, so the carriage return case reaches the loader
    // unchanged. Opening truncates the file, which lets one name serve case after case. A failed
    // ASSERT leaves only this helper, not the calling test.
    static void WriteFile(const char* name, const std::string& text)
    {
        FILE* file = fopen(name, "wb");
        ASSERT_NE(file, nullptr);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }
    // A frame drawing in pixel coordinates, nothing culled or blended.
    static void Frame()
    {
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        GPUState_SetRenderState(RS_CULLMODE, 0);
        ClearScreen();
    }

    // Gathers the errors the built-ins raise while a test runs. Tests ask it at the end whether
    // there were any; the light test takes the messages one at a time.
    ErrorGuard errors;
    std::string m_folder;
    char m_home[4096] = {};
};

TEST_F(ModelTest, TheModelTextSurvivesSavingAndLoading)
{
    const double model = Call("d3d_model_create", {});
    // The item keeps the ten numbers after the model id, counted from 0: the two corners are 0 to
    // 5, the next two 6 and 7, then closed at 8 and steps at 9.
    Call("d3d_model_cylinder", {model, 0, 0, 0, 10, 10, 20, 1, 1, 1, 24});
    Call("d3d_model_primitive_begin", {model, 4});
    Call("d3d_model_vertex_colour", {model, 1, 2, 3, 255, 0.5});
    // Positions are 32-bit floats: 16777217 is kept as 16777216; a colour
    // is a 32-bit integer, kept whole.
    Call("d3d_model_vertex_colour", {model, 16777217, 0.1, 0, 16777217, 1});
    Call("d3d_model_primitive_end", {model});
    Call("d3d_model_save", {model});  // too few arguments: nothing
    CallBuiltin("d3d_model_save", {Value(model), Value("models/one.txt")});
    size_t size = 0;
    char* text = LoadSave_ReadSaveFile("models/one.txt", &size);
    ASSERT_NE(text, nullptr);
    // Copied by length before the text is released, as the block from LoadSave_ReadSaveFile
    // belongs to the caller.
    const std::string saved(text, size);
    MemFree(text);
    // The first line is the version, the second the item count. Begin and end are items too:
    // cylinder, begin, two vertices and end make 5.
    EXPECT_EQ(saved.substr(0, 6), "100\n5\n");
    // Each number follows a blank and is padded on the left to ten characters with four decimals:
    // 1.0000 has six, so five blanks precede it. A longer one such as 16777216.0000 is not cut and
    // keeps just the one blank.
    EXPECT_NE(saved.find("3     1.0000     2.0000     3.0000   255.0000     0.5000"), std::string::npos) << saved;
    EXPECT_NE(saved.find("3 16777216.0000     0.1000     0.0000 16777217.0000     1.0000"), std::string::npos) << saved;

    const double copy = Call("d3d_model_create", {});
    EXPECT_EQ(CallBuiltin("d3d_model_load", {Value(copy), Value("models/one.txt")}).Real(), 1);
    // ASSERT rather than EXPECT, because the lines below follow pointers to items 0 and 2.
    ASSERT_EQ(Model3D_ItemCount(static_cast<int32_t>(copy)), 5);
    const ModelItem* cylinder = Model3D_Item(static_cast<int32_t>(copy), 0);
    EXPECT_EQ(cylinder->kind, MODEL_CYLINDER);
    EXPECT_EQ(Model3D_ItemValue(*cylinder, 8), 1) << "closed";
    EXPECT_EQ(Model3D_ItemValue(*cylinder, 9), 24) << "steps";
    EXPECT_EQ(Model3D_ItemValue(*Model3D_Item(static_cast<int32_t>(copy), 2), 3), 255) << "the colour reads back whole";
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(ModelTest, ModelsGoIntoBinaryBuffersAndBack)
{
    // The fixture registers only the drawing built-ins; the buffer ones are added to the same
    // table here.
    BufferFunctions_Register();
    const double model = Call("d3d_model_create", {});
    Call("d3d_model_block", {model, 0, 0, 0, 10, 10, 10, 1, 1});
    Call("d3d_model_vertex_colour", {model, 1, 2, 3, 255, 0.5});
    // Starts at size 0 and grows as the text is written. Alignment 1 puts each string straight
    // after the last, with no padding between them.
    const double buffer = Call("buffer_create", {0, BUFFER_GROW, 1});
    // Leaves a gap of three bytes in front of the text, to show that saving starts at the current
    // position while loading starts at byte 0.
    Call("buffer_seek", {buffer, BUFFER_SEEK_START, 3});
    Call("d3d_model_save_buffer", {model, buffer});
    EXPECT_EQ(Call("buffer_tell", {buffer}), 0) << "the position goes back to the start";
    const Buffer_Standard* bytes = Buffer_Get(static_cast<int32_t>(buffer));
    // Each line is one string value, written at the position; the load
    // reads from the first byte, where blank lines and zero bytes are passed.
    const std::string head(reinterpret_cast<const char*>(bytes->Data()), 13);
    // The 13 bytes are 3 from the gap, 5 for the version line with its zero, 3 for the count line
    // and the first 2 of the block's line. The length is given because the text holds zeros. The
    // literals are split so that a digit after \0 is not read as part of the escape: "\0" joined
    // to "100" would begin with \010.
    EXPECT_EQ(head, std::string("\0\0\0"
                                "100\n\0"
                                "2\n\0"
                                "10",
                                13));
    // In a buffer the numbers are parted by single blanks, without the padding of the text file.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->UsedSize()))
                  .find("3 1.0000 2.0000 3.0000 255.0000 0.5000"),
              std::string::npos);

    const double copy = Call("d3d_model_create", {});
    ConsoleCapture capture;
    Call("d3d_model_load_buffer", {copy, buffer});
    EXPECT_NE(capture.console.text.find("Calling d3d_model_load_buffer"), std::string::npos);
    ASSERT_EQ(Model3D_ItemCount(static_cast<int32_t>(copy)), 2);
    EXPECT_EQ(Model3D_Item(static_cast<int32_t>(copy), 0)->kind, MODEL_BLOCK);
    EXPECT_EQ(Model3D_ItemValue(*Model3D_Item(static_cast<int32_t>(copy), 1), 3), 255);
    EXPECT_EQ(Call("buffer_tell", {buffer}), 0) << "a load does not move the position";

    // A missing buffer saves nothing and empties the model it would load.
    EXPECT_FALSE(Model3D_SaveBuffer(static_cast<int32_t>(model), 9));
    EXPECT_FALSE(Model3D_LoadBuffer(static_cast<int32_t>(copy), 9));
    EXPECT_EQ(Model3D_ItemCount(static_cast<int32_t>(copy)), 0);
    EXPECT_FALSE(Model3D_LoadBuffer(7, static_cast<int32_t>(buffer))) << "no such model";
    // Bytes that are not a model: refused.
    const double other = Call("buffer_create", {8, BUFFER_FIXED, 1});
    EXPECT_FALSE(Model3D_LoadBuffer(static_cast<int32_t>(copy), static_cast<int32_t>(other)));
    EXPECT_FALSE(errors.Occurred());

    // Version-2 games have no legacy model built-ins.
    Register(true);
    // Registers everything afresh, so the lookup below cannot find a name left from the earlier
    // registration.
    int32_t id = -1;
    EXPECT_FALSE(BuiltinFunction_FindByName("d3d_model_save_buffer", &id));
}

TEST_F(ModelTest, OnlyWholeModelsLoad)
{
    const double model = Call("d3d_model_create", {});
    // An item line is a kind and ten numbers. One bad line refuses the whole model: in the short
    // line case the first item is complete, yet none is kept.
    const struct {
        const char* what;
        std::string text;
        double result;
        int items;
    } cases[] = {
        {"two items", "100\n2\n2 1 2 3 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0\n", 1, 2},
        {"carriage returns and blank lines", "100\r\n\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", 1, 1},
        {"no line break at the end", "100\n1\n2 1 2 3 0 0 0 0 0 0 0", 1, 1},
        {"version 101", "101\n1\n2 1 2 3 0 0 0 0 0 0 0\n", 0, 0},
        {"version line with a blank", "100 \n1\n2 1 2 3 0 0 0 0 0 0 0\n", 0, 0},
        {"a short item line", "100\n2\n2 1 2 3 0 0 0 0 0 0 0\n4 1 2 3\n", 0, 0},
        {"fewer item lines than the count", "100\n3\n2 1 2 3 0 0 0 0 0 0 0\n", 0, 0},
        {"an item line of words", "100\n1\nnot a number\n", 0, 0},
    };
    // One model serves all cases, which also shows that a load replaces items rather than adding
    // to them: the second case starts with 2 loaded items plus the new vertex and must end with 1.
    for (const auto& c : cases) {
        // Something to lose first: a failed load leaves the model empty.
        Call("d3d_model_vertex", {model, 9, 9, 9});
        WriteFile("model.txt", c.text);
        EXPECT_EQ(CallBuiltin("d3d_model_load", {Value(model), Value("model.txt")}).Real(), c.result) << c.what;
        EXPECT_EQ(Model3D_ItemCount(static_cast<int32_t>(model)), c.items) << c.what;
    }
    // A missing file is reported on the console only; the check at the end confirms that no error
    // is raised.
    ConsoleCapture capture;
    EXPECT_EQ(CallBuiltin("d3d_model_load", {Value(model), Value("missing.txt")}).Real(), 0);
    EXPECT_NE(capture.console.text.find("d3d_model_load - unable to find file missing.txt"), std::string::npos);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(ModelTest, ModelsOfLinesAndTrianglesDrawAndFollowTheirItems)
{
    Frame();
    const double model = Call("d3d_model_create", {});
    // A white triangle list over the left half and a red line along row 40.
    Call("d3d_model_primitive_begin", {model, 4});
    // Two triangles that together fill the square from 0 to 30. These vertices carry no colour of
    // their own, so they follow the draw colour.
    for (auto p : std::vector<std::vector<double>>{{0, 0}, {30, 0}, {0, 30}, {30, 0}, {30, 30}, {0, 30}})
        Call("d3d_model_vertex", {model, p[0], p[1], 0});
    Call("d3d_model_primitive_end", {model});
    Call("d3d_model_primitive_begin", {model, 3});
    // 40.5 is the centre of pixel row 40, so the line falls on that row and not on the border
    // between two.
    Call("d3d_model_vertex_colour", {model, 0, 40.5, 0, 0x0000FF, 1});
    Call("d3d_model_vertex_colour", {model, 64, 40.5, 0, 0x0000FF, 1});
    Call("d3d_model_primitive_end", {model});
    Draw_SetColour(0xFFFFFF);
    Call("d3d_model_draw", {model, 0, 0, 0, -1});
    // The second draw uses the same texture, so it must reuse the first recording rather than add
    // one.
    Call("d3d_model_draw", {model, 0, 0, 0, -1});
    EXPECT_EQ(Model3D_RecordingCount(static_cast<int32_t>(model)), 1) << "one recording per texture";
    // White comes back as 0xFFFFFE, one step down in the red byte, so the exact value is expected
    // here. The mask drops the alpha.
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 10) & 0xFFFFFF, 0xFFFFFEu) << "the draw colour";
    EXPECT_EQ(PixelAt(ScreenCopy(), 50, 40) & 0xFFFFFF, 0x0000FFu) << "the line keeps its own colour";
    EXPECT_EQ(PixelAt(ScreenCopy(), 50, 10), 0xFF000000u);

    // Another draw colour recolours the triangles, never the line.
    ClearScreen();
    Draw_SetColour(0x00FF00);
    Call("d3d_model_draw", {model, 0, 0, 0, -1});
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(ScreenCopy(), 50, 40) & 0xFFFFFF, 0x0000FFu);

    // Moved by the draw position.
    ClearScreen();
    // Pixel (10, 10) lies at x 42 after a shift of 32, and x 10 is now left of the whole model and
    // stays black.
    Call("d3d_model_draw", {model, 32, 0, 0, -1});
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 10), 0xFF000000u);
    EXPECT_EQ(PixelAt(ScreenCopy(), 42, 10) & 0xFFFFFF, 0x00FF00u);

    // Items added after a draw are drawn too.
    ClearScreen();
    Call("d3d_model_primitive_begin", {model, 4});
    for (auto p : std::vector<std::vector<double>>{{34, 0}, {64, 0}, {34, 30}})
        Call("d3d_model_vertex", {model, p[0], p[1], 0});
    Call("d3d_model_primitive_end", {model});
    EXPECT_EQ(Model3D_RecordingCount(static_cast<int32_t>(model)), 0) << "adding drops the recordings";
    // With the recordings gone, this draw has to record all the items again, so both the old
    // square and the new triangle must show.
    Call("d3d_model_draw", {model, 0, 0, 0, -1});
    EXPECT_EQ(PixelAt(ScreenCopy(), 40, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 10) & 0xFFFFFF, 0x00FF00u);
    VertexBuilder_Flush();
    EXPECT_FALSE(errors.Occurred());
}

TEST(GraphicsRecorderTest, StripsAndFansAreRecordedAsListsInTheirWinding)
{
    std::vector<Vertex36> v(6);
    // Each x is the vertex's own index, so a recorded list reads back as the order of the indices.
    for (int i = 0; i < 6; ++i)
        v[static_cast<size_t>(i)].x = static_cast<float>(i);
    const auto xs = [](const RecordedList& list) {
        std::vector<int> out;
        for (int32_t i = 0; i < list.count; ++i)
            out.push_back(static_cast<int>(list.vertices[i].x));
        return out;
    };
    // A strip turns every second triangle round to keep its winding: vertices 1, 2, 3 are recorded
    // as 3, 2, 1. A fan repeats vertex 0 in each triangle. Five vertices give three triangles,
    // nine recorded vertices; too few for one primitive give an empty list.
    const struct {
        int kind;
        int count;
        int list;
        std::vector<int> recorded;
    } cases[] = {
        {PR_TRIANGLESTRIP, 5, RECORDED_TRIANGLES, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
        {PR_TRIANGLEFAN, 5, RECORDED_TRIANGLES, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {PR_TRIANGLELIST, 3, RECORDED_TRIANGLES, {0, 1, 2}},
        {PR_LINESTRIP, 4, RECORDED_LINES, {0, 1, 1, 2, 2, 3}},
        {PR_LINELIST, 4, RECORDED_LINES, {0, 1, 2, 3}},
        {PR_POINTLIST, 2, RECORDED_POINTS, {0, 1}},
        {PR_TRIANGLESTRIP, 2, RECORDED_TRIANGLES, {}},
        {PR_TRIANGLEFAN, 2, RECORDED_TRIANGLES, {}},
        {PR_LINESTRIP, 1, RECORDED_LINES, {}},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so its lists hold that case's vertices alone.
        GraphicsRecorder* recorder = GraphicsRecorder_New(0, -1, nullptr);
        GraphicsRecorder_AddPrimitive(recorder, c.kind, c.count, v.data());
        EXPECT_EQ(xs(recorder->lists[c.list]), c.recorded) << "kind " << c.kind << ", " << c.count << " vertices";
        GraphicsRecorder_Free(recorder);
    }
}

TEST_F(ModelTest, LightsReadBackAsTheyWereDefined)
{
    Register(true);
    // The start value is 0xFFFFFFFF, read back as an unsigned number and not as -1.
    EXPECT_EQ(Call("draw_light_get_ambient", {}), 4294967295.0);
    Call("draw_light_define_ambient", {8421504});
    EXPECT_EQ(Call("draw_light_get_ambient", {}), 8421504);
    Call("draw_light_define_direction", {2, 0, 0, -5, 255});
    // The row begins with enabled and the kind, 0 for a direction and 1 for a point. The direction
    // (0, 0, -5) comes back as (0, 0, 1): reversed and brought to length 1. The colour gains a
    // full alpha: 255 becomes 0xFF0000FF, which is 4278190335.
    EXPECT_EQ(CallBuiltin("draw_light_get", {Value(2)}).Row(), (std::vector<double>{0, 0, 0, 0, 1, 1, 4278190335.0}));
    Call("draw_light_define_point", {0, 10, 20, 30, 100, 65280});
    Call("draw_light_enable", {0, 1});
    EXPECT_EQ(CallBuiltin("draw_light_get", {Value(0)}).Row(),
              (std::vector<double>{1, 1, 10, 20, 30, 100, 4278255360.0}));
    EXPECT_TRUE(g_LightTable.lights[0].enabled);
    EXPECT_EQ(g_LightTable.lights[0].colour[1], 1.0f);
    // Index 5 is in range but was never defined, so it gives a row of zeros and no error, unlike
    // index 9 below.
    EXPECT_EQ(CallBuiltin("draw_light_get", {Value(5)}).Row(), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));
    Call("draw_set_lighting", {1});
    EXPECT_EQ(Call("draw_get_lighting", {}), 1);
    EXPECT_FALSE(errors.Occurred());

    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } refused[] = {
        {"draw_light_enable", {8, 1}, "Light index out of range - must be between 0 and 7 (inclusive)"},
        {"draw_light_define_point",
         {-1, 0, 0, 0, 1, 255},
         "Light index out of range - must be between 0 and 7 (inclusive)"},
        {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
        {"draw_light_get", {9}, "draw_light_get() - light index out of range"},
    };
    for (const auto& r : refused) {
        Call(r.name, r.args);
        // Taking the message clears it, so each case is compared with its own error.
        EXPECT_EQ(errors.Take(), r.message) << r.name;
    }
    Call("draw_set_lighting", {0});
}

TEST_F(ModelTest, TheThreeDModeSwitchFlushesOnlyOnChange)
{
    EXPECT_EQ(Call("d3d_start", {}), 1);
    // Counted after the first start, which may flush; the second start changes nothing and must
    // leave the count alone.
    const uint64_t flushes = VertexBuilder_GetStats().flushes;
    EXPECT_EQ(Call("d3d_start", {}), 1);
    EXPECT_EQ(VertexBuilder_GetStats().flushes, flushes);
    Call("d3d_set_depth", {20000});
    EXPECT_EQ(Call("d3d_end", {}), 1);
    EXPECT_FALSE(Draw_Get3DMode());
}

}  // namespace
