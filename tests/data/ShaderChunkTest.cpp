// Game shaders from the data file to the screen: a shader chunk written by
// the data-file writer is loaded, its GLSL pair compiled on Mesa, its
// uniforms set through the built-ins and read back as pixels, samplers of
// both stages reading the textures of their stages; shaders that
// cannot compile keep an error text; uniform writes never pass the uniform;
// malformed chunks refuse the load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ColourVertexShader.h"
#include "data/AssetFunctions.h"
#include "data/Constants.h"
#include "data/LoadTestSupport.h"
#include "data/ShaderChunk.h"
#include "datafile/ShaderChunk.h"
#include "ds/BuiltinCallSupport.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/RenderTestSupport.h"
#include "render/Shader.h"
#include "render/ShaderFunctions.h"
#include "render/ShaderProgram.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/ErrorTestSupport.h"
#include "vm/Results.h"

namespace {

// The tint plus the pair array spread over red, green and blue.
const char* const kPixelSource = R"(#version 330 core
layout(std140) uniform ps_cb0 { vec4 u_tint; vec2 u_pair[2]; };
in vec4 v_colour;
out vec4 result;
void main() { result = u_tint + vec4(u_pair[0], u_pair[1].x, 0.0); }
)";

// The size is that of the five 4 x 4 float matrices of vt_Matrices: 5 x 64 = 320 bytes.
const DescShaderBuffer kVertexBuffers[] = {{"Matrices", 0, 320}};
// The last number of a uniform row is its array length, 5 matrices here, and 0 for a uniform that
// is no array, such as u_tint.
const DescShaderUniform kVertexUniforms[] = {{"vt_Matrices", 0, 0, 320, 5, 4, 4, 5}};
const DescShaderInput kInputs[] = {{"POSITION", 0}, {"COLOR", 0}};
// u_tint takes 16 bytes, and std140 gives each element of u_pair a 16-byte register of its own: 16
// + 2 x 16 = 48.
const DescShaderBuffer kPixelBuffers[] = {{"Globals", 0, 48}};
// u_pair starts at offset 16 and is 24 bytes long: a full register for the first element and 8
// bytes for the second, which lies at 32. The uniform therefore ends at 40 although the buffer
// goes on to 48. These offsets must match the std140 layout of the block in kPixelSource.
const DescShaderUniform kPixelUniforms[] = {{"u_tint", 0, 0, 16, 3, 4, 1, 0}, {"_u_pair", 0, 16, 24, 3, 2, 1, 2}};
// The number is the sampler's slot, which is what shader_get_sampler_index answers. The pixel
// source does not use this sampler; it serves the name look-up only.
const DescShaderSampler kPixelSamplers[] = {{"sampler__u_noise", 3}};

// Describes a shader with the tint shader's tables and the given sources; stage 0 is the vertex
// stage and stage 1 the pixel stage. Null sources make a shader without GLSL. The spec points at
// the tables above rather than holding them, so they must outlive it.
DescShaderSpec TintSpec(const char* name, const char* vertexSource, const char* pixelSource)
{
    DescShaderSpec shaderEntry;
    shaderEntry.name = name;
    shaderEntry.vertexSource = vertexSource;
    shaderEntry.pixelSource = pixelSource;
    shaderEntry.stage[0].buffers = kVertexBuffers;
    shaderEntry.stage[0].bufferCount = 1;
    shaderEntry.stage[0].uniforms = kVertexUniforms;
    shaderEntry.stage[0].uniformCount = 1;
    shaderEntry.stage[0].inputs = kInputs;
    shaderEntry.stage[0].inputCount = 2;
    shaderEntry.stage[1].buffers = kPixelBuffers;
    shaderEntry.stage[1].bufferCount = 1;
    shaderEntry.stage[1].uniforms = kPixelUniforms;
    shaderEntry.stage[1].uniformCount = 2;
    shaderEntry.stage[1].samplers = kPixelSamplers;
    shaderEntry.stage[1].samplerCount = 1;
    return shaderEntry;
}

// Packs the numbers into a script array, the form the built-ins ending in _array take.
Value ArrayOf(const std::vector<double>& numbers)
{
    Value array;
    Result_SetNumberArray(&array.Raw(), numbers.data(), static_cast<int32_t>(numbers.size()));
    return array;
}

// The read-back helpers of the renderer's tests.
struct Screen : GpuTest {
    using GpuTest::PixelAt;
    using GpuTest::ScreenCopy;
};

// Adds an off-screen window and a graphics device to the load fixture, so a shader can go from a
// written file to pixels that are read back. Tests load a file, open a frame with StartFrame,
// select a shader, draw a quad and look at single pixels.
class ShaderChunkTest : public LoadTest {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        // Lets SDL run without a display. It must be set before the video starts, since SDL picks
        // its driver then.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(HostVideo_Start());
        window = HostWindow_Create(kWidth, kHeight, 0);
        ASSERT_NE(window, nullptr);
        Display_SetScreenCopySize(kWidth, kHeight);
        ASSERT_TRUE(GR_D3D_Init(window, kWidth, kHeight, 0)) << "no OpenGL 3.3 core context off screen";
        // Registers the shader built-ins for this test; LoadTest::TearDown empties the registry
        // again.
        Shader_RegisterFunctions();
    }
    void TearDown() override
    {
        // The order matters: the game data, with its shaders, is freed while the device still
        // exists, and only then are the graphics, the window and the video taken down, the reverse
        // of SetUp.
        VertexBuilder_NewFrame();
        LoadTest::TearDown();
        Graphics_Shutdown();
        HostWindow_Destroy(window);
        HostVideo_Stop();
    }

    // Writes and loads a file of the description's shaders.
    void LoadShaders(GameDescription* game)
    {
        Write(*game);
        ASSERT_TRUE(Load()) << GameData_FailureText();
    }

    // A file with the tint shader, one whose GLSL is missing, one with a
    // vertex compiler error and one whose pixel source does not compile.
    void LoadFixture()
    {
        // The order here fixes the indices the tests use: sh_tint 0, sh_nosource 1, sh_failed 2
        // and sh_badpixel 3.
        GameDescription game;
        Desc_AddShader(&game, TintSpec("sh_tint", kColourVertexSource, kPixelSource));
        Desc_AddShader(&game, TintSpec("sh_nosource", nullptr, nullptr));
        DescShaderSpec failed;
        failed.name = "sh_failed";
        // This entry carries the error text of its compiler in place of compiled stages, and the
        // loader is expected to keep that text as the shader's own.
        failed.blobs = false;
        failed.errorText = "error X3004: undeclared identifier 'pos'";
        failed.errorStage = 0;
        Desc_AddShader(&game, failed);
        Desc_AddShader(&game,
                       TintSpec("sh_badpixel", kColourVertexSource, "#version 330 core\nvoid main() { oops }\n"));
        LoadShaders(&game);
    }

    // A full-screen quad of two triangles in the 16-byte format, x from
    // left to right in clip space.
    static void DrawQuad(float left = -1.0f, float right = 1.0f)
    {
        // Six vertices of 16 bytes, three floats and a colour each. The two triangles share the
        // diagonal from top left to bottom right, so together they cover the whole rectangle.
        Vertex16* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, nullptr, 16, 6));
        const uint32_t white = 0xFFFFFFFFu;
        v[0] = {left, -1, 0.5f, white};
        v[1] = {left, 1, 0.5f, white};
        v[2] = {right, -1, 0.5f, white};
        v[3] = {right, -1, 0.5f, white};
        v[4] = {left, 1, 0.5f, white};
        v[5] = {right, 1, 0.5f, white};
        // Flushing at once draws the quad with the uniforms, textures and matrices of this moment;
        // a later change cannot reach it, and the read-back that follows sees it.
        VertexBuilder_Flush();
    }

    // Opens a frame in which a pixel shows exactly what the shader wrote. Without blending the
    // result's alpha has no effect, and without the depth test a second quad at the same depth
    // replaces the first. Culling is off so that the winding does not matter.
    static void StartFrame()
    {
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        GPUState_SetRenderState(RS_CULLMODE, 0);
        GPUState_SetRenderState(RS_ZTESTENABLE, 0);
        // Opaque black, so a pixel no quad has covered reads 0, 0, 0.
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, Screen::ScreenCopy(), kClear);
        // Quads are given in clip space.
        for (int kind = MATRIX_VIEW; kind <= MATRIX_WORLD; ++kind)
            Graphics_SetMatrix(kind, Matrix_Identity());
    }

    static uint32_t Pixel(int x, int y) { return Screen::PixelAt(Screen::ScreenCopy(), x, y); }

    HostWindow* window = nullptr;
    ErrorGuard errors;
};

// Colour bytes of a read-back pixel (0xAABBGGRR), each within 1.
void ExpectColour(uint32_t pixel, int red, int green, int blue)
{
    // The tolerance absorbs rounding: 0.5 x 255 is 127.5 and may be stored as 127 or 128.
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), red, 1) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), green, 1) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), blue, 1) << std::hex << pixel;
}

TEST_F(ShaderChunkTest, EachShaderIsCompiledOrKeepsItsReason)
{
    ConsoleCapture capture;
    LoadFixture();
    // Shaders that cannot be used still keep their slots, so the indices stay those of the file.
    ASSERT_EQ(Shader_Count(), 4);
    EXPECT_EQ(Shader_Find("sh_failed"), 2);
    EXPECT_EQ(Shader_Find("SH_FAILED"), -1) << "names compare exactly";
    // Asset look-ups by name find shaders too.
    Value index;
    EXPECT_TRUE(Constant_Resolve("sh_badpixel", &index.Raw()));
    EXPECT_EQ(index.Real(), 3);
    EXPECT_EQ(Asset_GetType("sh_tint"), ASSET_SHADER);
    // A shader without any source is blamed on the vertex stage, 0. In the last one the vertex
    // source is good, so the error names stage 1. A null error means that no text may be kept.
    const struct {
        int index;
        double compiled;
        const char* error;
        int stage;
    } cases[] = {
        {0, 1, nullptr, 0},
        {1, 0, "Vertex shader not compatible with this device", 0},
        {2, 0, "error X3004: undeclared identifier 'pos'", 0},
        {3, 0, "Pixel shader not compatible with this device", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallBuiltin("shader_is_compiled", {Value(c.index)}).Real(), c.compiled) << c.index;
        const ShaderResource* shader = Shader_Get(c.index);
        ASSERT_NE(shader, nullptr);
        // The program index is negative when there is no program, and this must agree with what
        // the built-in reports.
        EXPECT_EQ(shader->program >= 0, c.compiled == 1) << c.index;
        EXPECT_STREQ(shader->errorText, c.error) << c.index;
        EXPECT_EQ(shader->errorStage, c.stage) << c.index;
    }
    EXPECT_EQ(CallBuiltin("shader_get_name", {Value(2)}).Text(), "sh_failed");
    EXPECT_EQ(CallBuiltin("shaders_are_supported", {}).Real(), 1);
    EXPECT_FALSE(errors.Occurred());

    // One past the last index: the built-in answers 0 and also reports an error, whereas a valid
    // shader that did not compile gives 0 silently.
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Value(4)}).Real(), 0);
    EXPECT_EQ(errors.Take(), "Illegal shader handle");
    // Selecting a shader with an error reports it in the shader's context.
    CallBuiltin("shader_set", {Value(2)});
    EXPECT_NE(errors.Report().find("FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_failed"),
              std::string::npos)
        << errors.Report();
    // The broken shader is selected in spite of the report.
    EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), 2);
    errors.Clear();
    // With no shader selected the current index is -1.
    CallBuiltin("shader_reset", {Value(0)});
    EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), -1);
}

// Uniforms of both stages share one numbering, whereas a sampler answers with its slot. A uniform
// stored with a leading underscore is found with and without it, and an unknown name gives -1
// without an error.
TEST_F(ShaderChunkTest, UniformsAndSamplersAreFoundByTheirNames)
{
    LoadFixture();
    // Vertex uniforms come first: vt_Matrices 0, then u_tint 1 and _u_pair 2.
    const struct {
        const char* builtin;
        const char* name;
        double expected;
    } cases[] = {
        {"shader_get_uniform", "vt_Matrices", 0},   {"shader_get_uniform", "u_tint", 1},
        {"shader_get_uniform", "u_pair", 2},  // stored with one leading underscore
        {"shader_get_uniform", "_u_pair", 2},       {"shader_get_uniform", "u_missing", -1},
        {"shader_get_sampler_index", "u_noise", 3},  // stored as "sampler__" + name
        {"shader_get_sampler_index", "u_tint", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin(c.builtin, {Value(0), Value(c.name)}).Real(), c.expected) << c.builtin << " " << c.name;
    // Shader 1 was written with the same uniform tables, but its sources are missing, so there is
    // no program to search.
    EXPECT_EQ(CallBuiltin("shader_get_uniform", {Value(1), Value("u_tint")}).Real(), -1) << "no program";
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(ShaderChunkTest, UniformValuesReachThePixels)
{
    LoadFixture();
    StartFrame();
    CallBuiltin("shader_set", {Value(0)});
    EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), 0);
    // Looked up once and used for all the writes below.
    const Value tint = CallBuiltin("shader_get_uniform", {Value(0), Value("u_tint")});
    const Value pair = CallBuiltin("shader_get_uniform", {Value(0), Value("u_pair")});

    // The pair has not been written yet and must count as zero, so the tint alone decides the
    // colour.
    CallBuiltin("shader_set_uniform_f", {tint, Value(1.0), Value(0.5), Value(0.0), Value(1.0)});
    DrawQuad();
    ExpectColour(Pixel(10, 10), 255, 128, 0);

    // Three floats into a float2[2]: two into the first element, the third
    // into the next register.
    CallBuiltin("shader_set_uniform_f", {tint, Value(0), Value(0), Value(0), Value(1)});
    // Blue comes from u_pair[1].x at offset 32. The third value must skip the 8 unused bytes after
    // the first element, or blue would stay 0. The expected bytes are 0.25, 0.75 and 1 times 255,
    // rounded to 64, 191 and 255.
    CallBuiltin("shader_set_uniform_f_array", {pair, ArrayOf({0.25, 0.75, 1.0})});
    DrawQuad();
    ExpectColour(Pixel(10, 10), 64, 191, 255);

    // Values replace the earlier ones.
    CallBuiltin("shader_set_uniform_f_array", {pair, ArrayOf({0, 0, 0})});
    CallBuiltin("shader_set_uniform_f", {tint, Value(0.5), Value(0), Value(0.25), Value(1)});
    DrawQuad();
    ExpectColour(Pixel(10, 10), 128, 0, 64);

    // Leaving the shader draws with the built-in pair again: white.
    CallBuiltin("shader_reset", {Value(0)});
    // White is the colour DrawQuad puts in its vertices.
    DrawQuad();
    ExpectColour(Pixel(10, 10), 255, 255, 255);
    EXPECT_FALSE(errors.Occurred());
}

// A vertex stage that samples its own texture: the red it reads there
// reaches the pixels beside the green the pixel stage reads from another.
const char* const kSamplingVertex = R"(#version 330 core
layout(std140) uniform vs_cb0 { mat4 vt_Matrices[5]; };
uniform sampler2D vs_tex2;
in vec3 in_POSITION0;
out vec4 v_lift;
void main() { v_lift = texture(vs_tex2, vec2(0.5)); gl_Position = vec4(in_POSITION0, 1.0) * vt_Matrices[4]; }
)";
// Takes red from the vertex stage and green from its own texture, so one pixel shows what both
// samplers read.
const char* const kSamplingPixel = R"(#version 330 core
uniform sampler2D ps_tex3;
in vec4 v_lift;
out vec4 result;
void main() { result = vec4(v_lift.r, texture(ps_tex3, vec2(0.5)).g, 0.0, 1.0); }
)";
// kSamplingVertex has no colour input, so only the position is described, although the quad's
// vertices still carry a colour.
const DescShaderInput kPositionOnly[] = {{"POSITION", 0}};
// Slot 2 belongs to vs_tex2 in the vertex source and slot 3 of the next table to ps_tex3 in the
// pixel source; the digits in the GLSL names must match the slots.
const DescShaderSampler kVertexSamplers[] = {{"sampler__u_lift", 2}};
// Stored without the "sampler__" prefix, to show that a plain name is found as well.
const DescShaderSampler kPaintSampler[] = {{"u_paint", 3}};

// A 4 x 4 texture of one colour (0xAABBGGRR); its id.
int SolidTexture(uint32_t colour)
{
    // 16 pixels of 4 bytes make the 64 passed below.
    const std::vector<uint32_t> pixels(16, colour);
    return Texture_CreateFromPixels(4, 4, pixels.data(), 64);
}

TEST_F(ShaderChunkTest, AVertexStageSamplerReadsTheTextureOfItsStage)
{
    GameDescription game;
    DescShaderSpec sampled;
    sampled.name = "sh_sampled";
    sampled.vertexSource = kSamplingVertex;
    sampled.pixelSource = kSamplingPixel;
    sampled.stage[0].buffers = kVertexBuffers;
    sampled.stage[0].bufferCount = 1;
    sampled.stage[0].uniforms = kVertexUniforms;
    sampled.stage[0].uniformCount = 1;
    sampled.stage[0].samplers = kVertexSamplers;
    sampled.stage[0].samplerCount = 1;
    sampled.stage[0].inputs = kPositionOnly;
    sampled.stage[0].inputCount = 1;
    sampled.stage[1].samplers = kPaintSampler;
    sampled.stage[1].samplerCount = 1;
    Desc_AddShader(&game, sampled);
    LoadShaders(&game);
    ASSERT_EQ(CallBuiltin("shader_is_compiled", {Value(0)}).Real(), 1);
    const ShaderProgram* program = ShaderProgram_Get(Shader_Get(0)->program);
    ASSERT_NE(program, nullptr);
    // The program keeps the samplers of both stages in one list, each with its stage.
    ASSERT_EQ(program->samplerCount, 2);
    EXPECT_EQ(program->samplers[0].stage, 0) << "the vertex stage's sampler comes first";
    const Value lift = CallBuiltin("shader_get_sampler_index", {Value(0), Value("u_lift")});
    const Value paint = CallBuiltin("shader_get_sampler_index", {Value(0), Value("u_paint")});
    EXPECT_EQ(lift.Real(), 2);
    EXPECT_EQ(paint.Real(), 3);

    const int red = SolidTexture(0xFF0000C8u);       // red 200
    const int brighter = SolidTexture(0xFF0000FFu);  // red 255
    const int green = SolidTexture(0xFF006400u);     // green 100
    StartFrame();
    CallBuiltin("shader_set", {Value(0)});
    // The value from shader_get_sampler_index is used directly as the stage number.
    CallBuiltin("texture_set_stage", {lift, Value(red)});
    CallBuiltin("texture_set_stage", {paint, Value(green)});
    DrawQuad();
    ExpectColour(Pixel(10, 10), 200, 100, 0);
    // Another texture on the vertex stage's sampler changes what it reads.
    CallBuiltin("texture_set_stage", {lift, Value(brighter)});
    DrawQuad();
    ExpectColour(Pixel(10, 10), 255, 100, 0);
    // No texture: the white fallback.
    CallBuiltin("texture_set_stage", {lift, Value(-1)});
    DrawQuad();
    ExpectColour(Pixel(10, 10), 255, 100, 0);
    // Without its texture the pixel stage reads white too, and green rises from 100 to 255.
    CallBuiltin("texture_set_stage", {paint, Value(-1)});
    DrawQuad();
    ExpectColour(Pixel(10, 10), 255, 255, 0);
    CallBuiltin("shader_reset", {Value(0)});
    // The textures belong to the test, so it frees them itself, after leaving the shader and while
    // the device is still up.
    for (int id : {red, brighter, green})
        Texture_Free(id);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(ShaderChunkTest, TheShaderSeesTheEngineMatrices)
{
    LoadFixture();
    StartFrame();
    CallBuiltin("shader_set", {Value(0)});
    const Value tint = CallBuiltin("shader_get_uniform", {Value(0), Value("u_tint")});
    CallBuiltin("shader_set_uniform_f", {tint, Value(0), Value(1), Value(0), Value(1)});
    // The left half of the clip space, moved to the right half by the world
    // matrix the shader receives.
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Translation(1, 0, 0));
    DrawQuad(-1.0f, 0.0f);
    // Column 5 lies in the left half and column 59 in the right; row 24 is the middle of the 48
    // rows.
    ExpectColour(Pixel(5, 24), 0, 0, 0);
    ExpectColour(Pixel(kWidth - 5, 24), 0, 255, 0);
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
    CallBuiltin("shader_reset", {Value(0)});
}

TEST_F(ShaderChunkTest, UniformValuesOutliveALostDevice)
{
    LoadFixture();
    StartFrame();
    CallBuiltin("shader_set", {Value(0)});
    const Value tint = CallBuiltin("shader_get_uniform", {Value(0), Value("u_tint")});
    CallBuiltin("shader_set_uniform_f", {tint, Value(0), Value(0.5), Value(1), Value(1)});
    // The fault strikes when the frame is presented, so End_Frame has to notice the loss and make
    // the device again; it must still report success.
    HostGpu_InjectFault(HOSTGPU_FAULT_PRESENT_REMOVED);
    ASSERT_TRUE(End_Frame(true));
    ASSERT_NE(GR_D3D_Device, nullptr);
    ASSERT_NE(Shader_CurrentProgram(), nullptr);
    EXPECT_NE(Shader_CurrentProgram()->vertexShader, nullptr) << "made again on the new device";
    // The shader is not selected again and its uniform is not set again: both must have been kept
    // outside the lost device. The new frame is cleared first, so the colour can only come from
    // the new quad.
    StartFrame();
    DrawQuad();
    ExpectColour(Pixel(10, 10), 0, 128, 255);
    CallBuiltin("shader_reset", {Value(0)});
    HostGpu_ClearFaults();
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(ShaderChunkTest, WritesNeverPassTheUniform)
{
    ConsoleCapture capture;
    CaptureConsole release;
    // The global console pointer is swapped for a local object, so it has to be put back at the
    // end of the test, before that object goes away.
    tagIConsole* savedRelease = ReleaseConsole;
    ReleaseConsole = &release;
    LoadFixture();
    StartFrame();
    CallBuiltin("shader_set", {Value(0)});
    ShaderProgram* program = Shader_CurrentProgram();
    ASSERT_NE(program, nullptr);
    const Value tint = CallBuiltin("shader_get_uniform", {Value(0), Value("u_tint")});
    const Value pair = CallBuiltin("shader_get_uniform", {Value(0), Value("u_pair")});
    // Buffer 0 is the vertex stage's Matrices and buffer 1 the pixel stage's Globals. Its bytes in
    // main memory hold the tint from offset 0 and the pair from 16, which lets the test check the
    // writes without drawing.
    const uint8_t* cpu = program->constantBuffers[1].cpu;
    float tintValues[4];

    // The six floats read back cover offsets 16 to 39: two of the first element, two of padding,
    // two of the second. So {1, 2, 3} is stored as 1, 2, 0, 0, 3, 0. A single float is less than
    // one element, and nothing is written.
    const struct {
        std::vector<double> values;
        const char* message;          // on the release console, or none
        std::vector<float> expected;  // the pair's 6 floats from offset 16
    } cases[] = {
        {{0.5}, "Trying to set too little data for shader uniform _u_pair...\n", {0, 0, 0, 0, 0, 0}},
        {{1, 2, 3}, nullptr, {1, 2, 0, 0, 3, 0}},
        {{1, 2, 3, 4}, nullptr, {1, 2, 0, 0, 3, 4}},
        // Five floats: two elements, and the fifth has no room left.
        {{1, 2, 3, 4, 5}, "Trying to set too much data for shader uniform _u_pair...\n", {1, 2, 0, 0, 3, 4}},
        // Seven: a third element would not fit, so nothing is written.
        {{1, 2, 3, 4, 5, 6, 7}, "Trying to set too much data for shader uniform _u_pair...\n", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Clears both registers of the pair, padding included, so that nothing from the previous
        // case is left to compare; the tint in front is not touched.
        memset(program->constantBuffers[1].cpu + 16, 0, 32);
        release.text.clear();
        CallBuiltin("shader_set_uniform_f_array", {pair, ArrayOf(c.values)});
        EXPECT_EQ(release.text, c.message != nullptr ? c.message : "") << c.values.size() << " values";
        float stored[6];
        memcpy(stored, cpu + 16, sizeof stored);
        EXPECT_EQ(std::vector<float>(stored, stored + 6), c.expected) << c.values.size() << " values";
        EXPECT_EQ(cpu[40], 0) << "nothing lands past the uniform";
    }

    // More than four values to shader_set_uniform_f: the first four count.
    release.text.clear();
    // Giving too many values is no refusal: the first four are stored and the surplus is only
    // mentioned on the release console.
    CallBuiltin("shader_set_uniform_f", {tint, Value(1), Value(2), Value(3), Value(4), Value(5), Value(6)});
    memcpy(tintValues, cpu, sizeof tintValues);
    EXPECT_EQ(std::vector<float>(tintValues, tintValues + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_NE(release.text.find("shader_set_uniform_f: 6 values given"), std::string::npos) << release.text;
    // An integer write truncates, and one value writes one word.
    CallBuiltin("shader_set_uniform_i", {tint, Value(2.9)});
    int32_t ints[4];
    memcpy(ints, cpu, sizeof ints);
    EXPECT_EQ(ints[0], 2);
    EXPECT_EQ(ints[1], 0x40000000) << "the float 2 written before stays";

    // Matrices into a uniform of room for fewer: cut at the uniform.
    const int32_t matrices = ShaderProgram_FindUniform(program, "vt_Matrices");
    std::vector<float> seven(7 * 16, 1.0f);
    release.text.clear();
    // Seven matrices are 448 bytes against the uniform's 320. Unlike the float pairs above the
    // write is cut rather than dropped, so the call returns true along with the message.
    EXPECT_TRUE(Shader_SetUniformMatrixArray(matrices, 7, seven.data()));
    EXPECT_EQ(release.text, "Trying to set too much data for shader uniform vt_Matrices...\n");
    // A uniform index past the program's does nothing.
    EXPECT_FALSE(Shader_SetUniformFArray(9, 1, seven.data()));
    // -1 is what the look-up gives for an unknown name, so a write to it has to be harmless.
    EXPECT_FALSE(Shader_SetUniformFArray(-1, 1, seven.data()));

    // A plain number where an array is needed.
    CallBuiltin("shader_set_uniform_f_array", {pair, Value(3)});
    EXPECT_EQ(errors.Take(), "Illegal argument type");
    // 15 values are not a whole number of 16-value matrices, so the count is refused.
    CallBuiltin("shader_set_uniform_matrix_array", {pair, ArrayOf(std::vector<double>(15, 0.0))});
    EXPECT_EQ(errors.Take(), "Illegal array count");
    CallBuiltin("shader_reset", {Value(0)});
    ReleaseConsole = savedRelease;
}

// Both stages compile, but the pixel stage calls a function that is
// declared and never defined: the pair does not link.
TEST_F(ShaderChunkTest, APairThatDoesNotLinkIsNotCompiled)
{
    ConsoleCapture capture;
    const char* const unmatchedPixel = "#version 330 core\nout vec4 result;\nvec4 elsewhere();\n"
                                       "void main() { result = elsewhere(); }\n";
    GameDescription game;
    Desc_AddShader(&game, TintSpec("sh_unlinked", kColourVertexSource, unmatchedPixel));
    LoadShaders(&game);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Value(0)}).Real(), 0);
    const ShaderResource* shader = Shader_Get(0);
    ASSERT_NE(shader, nullptr);
    // A pair that fails to link is left without a program, as if a stage had not compiled.
    EXPECT_EQ(shader->program, -1);
    EXPECT_STREQ(shader->errorText, "Vertex and pixel shaders do not link together");
    // A link failure is put down to the pixel stage, which is why the report below speaks of the
    // fragment shader.
    EXPECT_EQ(shader->errorStage, 1);
    EXPECT_NE(capture.console.text.find("GPU: shaders do not link: "), std::string::npos) << capture.console.text;
    CallBuiltin("shader_set", {Value(0)});
    EXPECT_NE(errors.Report().find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_unlinked"),
              std::string::npos)
        << errors.Report();
    errors.Clear();
    CallBuiltin("shader_reset", {Value(0)});
}

// Writes one good file, then breaks a single word of it per case. Each broken file must be refused
// with a text that names the chunk, and no shader may remain.
TEST_F(ShaderChunkTest, AMalformedChunkRefusesTheLoad)
{
    GameDescription game;
    Desc_AddShader(&game, TintSpec("sh_tint", kColourVertexSource, kPixelSource));
    Write(game);
    // The payload begins with one word, and the offsets of the entries follow it, the first at
    // list + 4.
    const uint32_t list = PayloadAt("SHDR");
    const uint32_t entry = Word(list + 4);
    // Entries and blobs are reached by offsets from the start of the file. Offsets inside a blob
    // count from the blob itself, which is why the cases add vertexBlob to the word at vertexBlob
    // + 28. That sum is the first constant-buffer record, with its name at 0 and its size at 16.
    const uint32_t vertexBlob = Word(entry + 32);
    const std::vector<uint8_t> good = m_file;
    const struct {
        const char* what;
        uint32_t at;
        uint32_t value;
    } cases[] = {
        {"entry past the end", list + 4, 0x7FFFFFF0u},
        {"blob past the end", entry + 32, static_cast<uint32_t>(good.size()) - 8},
        {"uniform table past the end", vertexBlob + 32, 0x00FFFFF0u},
        {"huge uniform count", vertexBlob + 8, 0x40000000u},
        {"constant buffer of 1 GiB", Word(vertexBlob + 28) + vertexBlob + 16, 0x40000000u},
        {"name past the end", Word(vertexBlob + 28) + vertexBlob, 0x7FFFFFF0u},
        {"attribute count past the end", entry + 40, 0x10000000u},
    };
    for (const auto& c : cases) {
        // Starts from the good bytes each time, since the loader patches the file in place and the
        // previous case changed a word of it.
        m_file = good;
        SetWord(c.at, c.value);
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_NE(std::string(GameData_FailureText()).find("SHDR"), std::string::npos)
            << c.what << ": " << GameData_FailureText();
        EXPECT_EQ(Shader_Count(), 0) << c.what;
        // Clears what the refused load left, including its failure text, so that the next case is
        // judged by its own.
        FreeGameData();
        GameData_ClearFailure();
    }
    m_file = good;
    // The untouched file still loads after all the refusals, so they leave no state behind that
    // blocks a load, and each refusal was due to its one changed word.
    EXPECT_TRUE(Load()) << GameData_FailureText();
    EXPECT_EQ(Shader_Count(), 1);
}

}  // namespace
