// Frame drawing in the running program: the draw events of a frame in their
// order, once per visible view for the room's own passes, and the room's
// colour reaching the frame through the application surface made at the
// window's size, a room's tiles and instances drawn in one order of depth,
// a layer's shader on its layer alone, and the mouse meeting the GUI where
// the window shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image/Image.h"
#include "datafile/ShaderChunk.h"
#include "ds/BuiltinCallSupport.h"
#include "draw/RenderFrame.h"
#include "draw/Surface.h"
#include "instance/CurrentRoom.h"
#include "platform/IO.h"
#include "platform/VirtualKey.h"
#include "platform/Window.h"
#include "e2e/GameRun.h"
#include "render/Display.h"
#include "render/DrawState.h"
#include "render/GPUTexturePixels.h"
#include "render/GraphicsReadback.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/TextureTable.h"
#include "room/Camera.h"
#include "room/Layer.h"
#include "render/LegacyTransform.h"
#include "render/Shader.h"
#include "room/Room.h"
#include "vm/Script.h"
#include "host/HostGpuTexture.h"
#include "vm/EventContext.h"
#include "vm/MainLoop.h"
#include "vm/BuiltinFunction.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace frame_draw_test {

namespace {

std::vector<std::string> s_record;

void F_Record(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_record.emplace_back(GetArgString(args, 0));
    result->kind = KIND_UNDEFINED;
}

std::string Recorder(const char* entry, const char* text)
{
    return std::string(".entry ") + entry + "\n    push.s \"" + text +
           "\"\n    conv.s.v\n    call.i record 1\n    popz.v\n    exit.i\n";
}

std::string DrawProbeGame(const char* roomWords = "", const char* viewLines = "")
{
    std::string game = "game name=\"DrawProbe\" width=64 height=48\ncode\n";
    game += Recorder("ev_pre", "pre") + Recorder("ev_begin", "begin") + Recorder("ev_draw", "draw") +
            Recorder("ev_end", "end") + Recorder("ev_post", "post") + Recorder("ev_gui_begin", "gui begin") +
            Recorder("ev_gui", "gui") + Recorder("ev_gui_end", "gui end");
    game += R"(end
object o_probe
    event draw 76 code=ev_pre
    event draw 72 code=ev_begin
    event draw 0 code=ev_draw
    event draw 73 code=ev_end
    event draw 77 code=ev_post
    event draw 74 code=ev_gui_begin
    event draw 64 code=ev_gui
    event draw 75 code=ev_gui_end
end
room rm_probe width=64 height=48 speed=60 colour=0x0000FF show_colour=1 )";
    game += roomWords;
    game += "\n";
    game += viewLines;
    game += "    instance o_probe x=10 y=10\nend\n";
    return game;
}

void StartDrawProbe(GameRun* run, const std::string& game)
{
    s_record.clear();
    BuiltinFunction_Register("record", F_Record, 1, 0);
    run->WriteGame(game.c_str());
    run->Start();
    s_record.clear();
}

TEST(FrameDrawTest, DrawEventsRunInTheirOrderEachFrame)
{
    GameRun run;
    StartDrawProbe(&run, DrawProbeGame());
    ASSERT_EQ(run.Frames(2), 2);
    const std::vector<std::string> frame = {"pre", "begin", "draw", "end", "post", "gui begin", "gui", "gui end"};
    std::vector<std::string> expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(s_record, expected);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(FrameDrawTest, TheRoomIsDrawnOncePerVisibleView)
{
    GameRun run;
    StartDrawProbe(&run,
                   DrawProbeGame("views=1", R"(    view 0 visible=1 width=32 height=48 port_width=32 port_height=48
    view 1 visible=0
    view 2 visible=1 x=32 width=32 height=48 port_x=32 port_width=32 port_height=48
)"));
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(s_record, (std::vector<std::string>{"pre", "begin", "draw", "end", "begin", "draw", "end", "post",
                                                  "gui begin", "gui", "gui end"}));
    EXPECT_EQ(run.Finish(), 0);
}

TEST(FrameDrawTest, TheRoomColourReachesTheFrameThroughTheApplicationSurface)
{
    GameRun run;
    StartDrawProbe(&run, DrawProbeGame());
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_TRUE(Surface_Exists(g_AppSurface.id));
    EXPECT_EQ(Surface_GetWidth(g_AppSurface.id), 64);
    EXPECT_EQ(Surface_GetHeight(g_AppSurface.id), 48);
    EXPECT_EQ(Surface_GetStackDepth(), 0);
    EXPECT_EQ(Graphics_GetPixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(Graphics_GetPixel(63, 47), 0xFF0000FFu);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(FrameDrawTest, AVersionTwoGameDrawsItsViewsThroughTheirCameras)
{
    GameRun run;
    std::string game = DrawProbeGame("views=1", R"(    view 0 visible=1 width=32 height=48 port_width=32 port_height=48
    view 2 visible=1 x=32 width=32 height=48 port_x=32 port_width=32 port_height=48
)");
    game.replace(game.find("width=64 height=48\n"), 19, "width=64 height=48 v2=1\n");
    StartDrawProbe(&run, game);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(s_record, (std::vector<std::string>{"pre", "begin", "draw", "end", "begin", "draw", "end", "post",
                                                  "gui begin", "gui", "gui end"}));
    EXPECT_EQ(Graphics_GetPixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(Graphics_GetPixel(60, 40), 0xFF0000FFu);
    EXPECT_EQ(Surface_GetStackDepth(), 0);
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_NE(Run_Room->views[0].camera, -1) << "the view draws through a camera";
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr) << "no camera stays active after the views";
    EXPECT_EQ(run.Finish(), 0);
}

TEST(FrameDrawTest, AViewWithASurfaceDrawsIntoItInsteadOfItsPort)
{
    GameRun run;
    StartDrawProbe(&run,
                   DrawProbeGame("views=1", R"(    view 0 visible=1 width=16 height=16 port_width=32 port_height=48
    view 1 visible=1 width=64 height=48 port_x=32 port_width=32 port_height=48
)"));
    const int32_t surface = Surface_Create(16, 16, -1);
    ASSERT_GE(surface, 0);
    ASSERT_NE(Run_Room, nullptr);
    Run_Room->views[0].surface = surface;
    Run_Room->colour = 0x00FF00;  // green from now on
    ASSERT_EQ(run.Frames(1), 1);
    uint32_t* pixels = GPUTexture_ReadPixels(Texture_GetGPUTexture(Surface_GetTexture(surface)), 0, 0, 16, 16);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    EXPECT_EQ(pixels[16 * 16 - 1], 0xFF00FF00u);
    MemFree(pixels);
    EXPECT_EQ(Graphics_GetPixel(40, 20), 0xFF00FF00u) << "view 1 fills its port";
    EXPECT_NE(Graphics_GetPixel(10, 20), 0xFF00FF00u) << "view 0 left its port alone";
    EXPECT_EQ(Surface_GetStackDepth(), 0);
    EXPECT_EQ(run.Finish(), 0);
}

void F_LeaveTarget(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Surface_SetTarget(0, g_AppSurface.id);
    result->kind = KIND_UNDEFINED;
}

TEST(FrameDrawTest, ASurfaceLeftSetAfterPostDrawIsReportedAndTheGUIIsSkipped)
{
    GameRun run;
    BuiltinFunction_Register("leave_target", F_LeaveTarget, 0, 0);
    std::string game = DrawProbeGame();
    // The post-draw event sets a target and never resets it.
    const std::string post = Recorder("ev_post", "post");
    const std::string leaving =
        post.substr(0, post.find("    exit.i")) + "    call.i leave_target 0\n    popz.v\n    exit.i\n";
    game.replace(game.find(post), post.size(), leaving);
    StartDrawProbe(&run, game);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(s_record, (std::vector<std::string>{"pre", "begin", "draw", "end", "post"}));
    EXPECT_NE(run.Output().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
              std::string::npos);
    EXPECT_EQ(Surface_GetStackDepth(), 1);
    Surface_ResetTarget();
    EXPECT_EQ(run.Finish(), 0);
}

// One pixel of a colour target (the window's back buffer too), 0xAABBGGRR.
uint32_t GpuPixel(HostGpuTexture* texture, int x, int y)
{
    HostGpuTextureDesc desc = {};
    desc.width = desc.height = desc.mipLevels = desc.samples = 1;
    desc.format = HOSTGPU_FORMAT_RGBA8;
    desc.staging = true;
    HostGpuTexture* staging = nullptr;
    if (HostGpuTexture_Create(GR_D3D_Device, desc, &staging) != HOSTGPU_OK)
        return 0;
    HostGpu_CopyToStaging(GR_D3D_Device, staging, texture, {x, y, x + 1, y + 1});
    HostGpuMapped mapped;
    uint32_t pixel = 0;
    if (HostGpu_MapStaging(GR_D3D_Device, staging, &mapped))
        memcpy(&pixel, mapped.data, 4);
    HostGpuTexture_Release(GR_D3D_Device, staging);
    return pixel;
}

// Records the text with the event being run: "<text> <type>/<number>".
void F_RecordEvent(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_record.push_back(std::string(GetArgString(args, 0)) + " " + std::to_string(CurrentEventContext.kind) + "/" +
                           std::to_string(CurrentEventContext.step));
    result->kind = KIND_UNDEFINED;
}

TEST(FrameDrawTest, ARoomWithLayersRunsThePreDrawLayerByLayerWithTheLayerScripts)
{
    GameRun run;
    BuiltinFunction_Register("record_event", F_RecordEvent, 1, 0);
    std::string game = "game name=\"Layers\" width=64 height=48 v2=1\ncode\n";
    game += Recorder("ev_pre", "pre") + Recorder("ev_hidden", "hidden pre");
    game += R"(.entry layer_begin
    push.s "layer begin"
    conv.s.v
    call.i record_event 1
    popz.v
    exit.i
.entry layer_end
    push.s "layer end"
    conv.s.v
    call.i record_event 1
    popz.v
    exit.i
end
script s_begin code=layer_begin
script s_end code=layer_end
object o_seen
    event draw 76 code=ev_pre
end
object o_hidden
    event draw 76 code=ev_hidden
end
room rm width=64 height=48 speed=60
    layer Seen type=instances depth=0
    layer Hidden type=instances depth=10 visible=0
    instance o_hidden x=0 y=0 layer=Hidden
    instance o_seen x=0 y=0 layer=Seen
end
)";
    StartDrawProbe(&run, game);
    RoomLayer* seen = Layer_FindByName(Run_Room, "Seen");
    ASSERT_NE(seen, nullptr);
    seen->beginScript = Script_FindByName("s_begin");
    seen->endScript = Script_FindByName("s_end");
    ASSERT_GE(seen->beginScript, 0);
    ASSERT_GE(seen->endScript, 0);
    Layer_EnsureScriptInstance();
    ASSERT_EQ(run.Frames(1), 1);
    // The layer's scripts open and close every draw event of the frame;
    // the pre-draw (8/76) comes first, and the hidden layer's instance
    // gets none.
    ASSERT_GE(s_record.size(), 3u);
    EXPECT_EQ(s_record[0], "layer begin 8/76");
    EXPECT_EQ(s_record[1], "pre");
    EXPECT_EQ(s_record[2], "layer end 8/76");
    for (const std::string& line : s_record)
        EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
    EXPECT_EQ(run.Finish(), 0);
}

TEST(FrameDrawTest, TheGameSwitchOfPerspectiveOutlivesTheGUIPass)
{
    GameRun run;
    StartDrawProbe(&run, DrawProbeGame());
    Draw_Set3DMode(true);
    Graphics_SetPerspective(false);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_TRUE(Draw_Get3DMode());
    EXPECT_FALSE(Graphics_GetPerspective()) << "leaving and re-entering 3D mode for the GUI set it";
    Draw_Set3DMode(false);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(FrameDrawTest, ARoomStartSizesTheBackBufferForItsViewsAndTheFrameFillsTheWindow)
{
    GameRun run;
    // One view whose port covers a quarter of the 64 x 48 window.
    StartDrawProbe(&run,
                   DrawProbeGame("views=1", "    view 0 visible=1 width=64 height=48 port_width=32 port_height=24\n"));
    int width = 0;
    int height = 0;
    Graphics_GetBackbufferSize(&width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);
    ASSERT_EQ(run.Frames(1), 1);
    // The room's red reaches every corner of the window.
    const uint32_t kRed = 0xFF0000FFu;
    HostGpuTexture* back = Display_GetBackBuffer();
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{62, 1}, std::pair{1, 46}, std::pair{62, 46}})
        EXPECT_EQ(GpuPixel(back, x, y), kRed) << x << ", " << y;
    EXPECT_EQ(run.Finish(), 0);
}

// Two 8 x 8 squares side by side, the left of one colour and the right of
// another (bytes red, green, blue), as a PNG file; its path.
std::string WritePair(const uint8_t left[3], const uint8_t right[3])
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint8_t* c = x < 8 ? left : right;
            pixels.insert(pixels.end(), {c[0], c[1], c[2], 255});
        }
    }
    int32_t size = 0;
    uint8_t* png = PNG_Encode(pixels.data(), 16, 8, &size);
    char path[] = "/tmp/frame_draw_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, png, static_cast<size_t>(size)), size);
        close(fd);
    }
    MemFree(png);
    return path;
}

TEST(FrameDrawTest, RoomTilesAndInstancesDrawInOneOrderOfDepth)
{
    static const uint8_t kRedBytes[3] = {255, 0, 0}, kGreenBytes[3] = {0, 255, 0};
    static const uint8_t kBlueBytes[3] = {0, 0, 255}, kWhiteBytes[3] = {255, 255, 255};
    const std::string strip = WritePair(kRedBytes, kGreenBytes);
    const std::string tiles = WritePair(kBlueBytes, kWhiteBytes);
    // Eight-pixel squares 4 pixels apart along the top: each covers half of
    // the one before it. The white tile of depth 10 comes first in the file,
    // so only sorting puts it after the deeper blue one.
    std::string game = "game name=\"Tiles\" width=64 height=48\n"
                       "sprite spr_pair file=" +
                       strip +
                       " frames=2 width=8 height=8\n"
                       "background bg_pair file=" +
                       tiles +
                       "\n"
                       "object o_red sprite=0 depth=10\nend\n"
                       "object o_green sprite=0 depth=0\nend\n"
                       "room rm width=64 height=48 speed=60 colour=0x000000 show_colour=1\n"
                       "    tile x=8 y=0 background=0 left=8 width=8 height=8 depth=10\n"
                       "    tile x=0 y=0 background=0 left=0 width=8 height=8 depth=20\n"
                       "    tile x=16 y=0 background=0 left=0 width=8 height=8 depth=-10\n"
                       "    tile x=30 y=0 background=0 left=8 width=8 height=8 depth=-20\n"
                       "    instance o_green x=12 y=0 image_index=1 image_speed=0\n"
                       "    instance o_red x=4 y=0 image_speed=0\n"
                       "end\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_NE(Run_Room, nullptr);
    ASSERT_EQ(Run_Room->runtimeTiles.count, 4);
    EXPECT_EQ(Run_Room->runtimeTiles.entries[0].depth, 10.0f) << "the file's order until the first frame";
    Run_Room->HideTileLayer(-20.0f);
    ASSERT_EQ(run.Frames(1), 1);
    constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;
    constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
    const struct {
        int x;
        uint32_t colour;
        const char* why;
    } cases[] = {
        {2, kBlue, "the deepest tile alone"},
        {6, kRed, "the instance of depth 10 over the tile of depth 20"},
        {10, kWhite, "at equal depth the tile after the instance"},
        {14, kGreen, "the instance of depth 0 over the tile of depth 10"},
        {18, kBlue, "the tile of depth -10 over the instance of depth 0"},
        {32, kBlack, "a hidden tile is passed over"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Graphics_GetPixel(c.x, 4), c.colour) << c.why;
    EXPECT_EQ(Run_Room->runtimeTiles.entries[0].depth, 20.0f) << "sorted by depth for the frame";
    EXPECT_EQ(run.Finish(), 0);
    unlink(strip.c_str());
    unlink(tiles.c_str());
}

// A shader that paints everything blue.
const char* const kBlueVertex = R"(#version 330 core
layout(std140) uniform vs_cb0 { mat4 vt_Matrices[5]; };
in vec3 in_POSITION0;
void main() { gl_Position = vec4(in_POSITION0, 1.0) * vt_Matrices[4]; }
)";
const char* const kBluePixel = R"(#version 330 core
out vec4 result;
void main() { result = vec4(0.0, 0.0, 1.0, 1.0); }
)";
const DescShaderBuffer kMatrixBuffer[] = {{"Matrices", 0, 320}};
const DescShaderUniform kMatrixUniform[] = {{"vt_Matrices", 0, 0, 320, 5, 4, 4, 5}};
const DescShaderInput kPositionInput[] = {{"POSITION", 0}};

// A shader of the given pixel stage whose vertex stage places positions
// through the engine's matrices.
DescShaderSpec PlacingShader(const char* name, const char* pixelSource)
{
    DescShaderSpec shader;
    shader.name = name;
    shader.vertexSource = kBlueVertex;
    shader.pixelSource = pixelSource;
    shader.stage[0].buffers = kMatrixBuffer;
    shader.stage[0].bufferCount = 1;
    shader.stage[0].uniforms = kMatrixUniform;
    shader.stage[0].uniformCount = 1;
    shader.stage[0].inputs = kPositionInput;
    shader.stage[0].inputCount = 1;
    return shader;
}

// Records the index of the shader that draws now, -1 for none.
void F_RecordShader(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    const ShaderResource* shader = Shader_Wanted();
    s_record.push_back(std::to_string(shader != nullptr ? shader->index : -1));
    result->kind = KIND_UNDEFINED;
}

TEST(FrameDrawTest, ALayerDrawsItsElementsAndEventsWithItsShader)
{
    static const uint8_t kRedBytes[3] = {255, 0, 0}, kGreenBytes[3] = {0, 255, 0};
    const std::string strip = WritePair(kRedBytes, kGreenBytes);
    // Two layers of one red block each; the nearer one, drawn last, has no
    // shader. Each block records the shader its draw-end event sees.
    std::string text = "game name=\"Shaded\" width=64 height=48 v2=1\ncode\n"
                       ".entry ev_end\n    call.i record_shader 0\n    popz.v\n    exit.i\nend\n"
                       "sprite spr_pair file=" +
                       strip +
                       " frames=2 width=8 height=8\n"
                       "object o_block sprite=0\n    event draw 73 code=ev_end\nend\n"
                       "room rm width=64 height=48 speed=60 colour=0x000000 show_colour=1\n"
                       "    layer Shaded type=instances depth=0\n"
                       "    layer Plain type=instances depth=-10\n"
                       "    instance o_block x=0 y=0 image_speed=0 layer=Shaded\n"
                       "    instance o_block x=20 y=0 image_speed=0 layer=Plain\n"
                       "end\n";
    GameDescription game;
    GameRun::Parse(text.c_str(), &game);
    Desc_AddShader(&game, PlacingShader("sh_blue", kBluePixel));
    GameRun run;
    BuiltinFunction_Register("record_shader", F_RecordShader, 0, 0);
    run.WriteGame(game);
    run.Start();
    s_record.clear();
    RoomLayer* shaded = Layer_FindByName(Run_Room, "Shaded");
    ASSERT_NE(shaded, nullptr);
    shaded->shader = Shader_Find("sh_blue");
    ASSERT_EQ(shaded->shader, 0);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(Graphics_GetPixel(4, 4), 0xFFFF0000u) << "the shaded layer's block";
    EXPECT_EQ(Graphics_GetPixel(24, 4), 0xFF0000FFu) << "the plain layer's block, drawn after the shader went";
    EXPECT_EQ(s_record, (std::vector<std::string>{"0", "-1"}));
    EXPECT_EQ(Shader_Wanted(), nullptr) << "no shader outlives the frame";
    EXPECT_EQ(run.Finish(), 0);
    unlink(strip.c_str());
}

// A shader that reads its texture through the texture coordinates, times
// the vertex colour.
const char* const kTexturedVertex = R"(#version 330 core
layout(std140) uniform vs_cb0 { mat4 vt_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main()
{
    v_colour = in_COLOR0;
    v_uv = in_TEXCOORD0;
    gl_Position = vec4(in_POSITION0, 1.0) * vt_Matrices[4];
}
)";
const char* const kTexturedPixel = R"(#version 330 core
uniform sampler2D ps_tex0;
in vec4 v_colour;
in vec2 v_uv;
out vec4 result;
void main() { result = texture(ps_tex0, v_uv) * v_colour; }
)";
const DescShaderInput kTexturedInputs[] = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
const DescShaderSampler kBaseTexture[] = {{"vt_BaseTexture", 0}};

TEST(FrameDrawTest, ABackgroundLayerWithoutASpriteFillsThroughItsLayersShader)
{
    const std::string text = "game name=\"Filled\" width=64 height=48 v2=1\n"
                             "room rm width=64 height=48 speed=60 colour=0x000000 show_colour=1\n"
                             "    layer Back type=background depth=100 sprite=-1 colour=0xFF00FF00\n"
                             "end\n";
    GameDescription game;
    GameRun::Parse(text.c_str(), &game);
    DescShaderSpec shader = PlacingShader("sh_textured", kTexturedPixel);
    shader.vertexSource = kTexturedVertex;
    shader.stage[0].inputs = kTexturedInputs;
    shader.stage[0].inputCount = 3;
    shader.stage[1].samplers = kBaseTexture;
    shader.stage[1].samplerCount = 1;
    Desc_AddShader(&game, shader);
    GameRun run;
    run.WriteGame(game);
    run.Start();
    RoomLayer* back = Layer_FindByName(Run_Room, "Back");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(Graphics_GetPixel(30, 20), 0xFF00FF00u) << "the layer's colour without a shader";
    back->shader = Shader_Find("sh_textured");
    ASSERT_EQ(back->shader, 0);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(Graphics_GetPixel(30, 20), 0xFF00FF00u) << "the white texture times the layer's colour";
    EXPECT_EQ(run.Output().find("input layout"), std::string::npos) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
}

// A shader that shows the light uniforms it receives: from the left, the
// first light's direction (x, z, w), its colour, and the ambient colour's
// red, green and alpha.
const char* const kLightsPixel = R"(#version 330 core
layout(std140) uniform ps_cb0 { vec4 vt_Lights_Direction[8]; vec4 vt_Lights_Colour[8]; vec4 vt_AmbientColour; };
out vec4 result;
void main()
{
    vec4 d = vt_Lights_Direction[0];
    vec4 a = vt_AmbientColour;
    if (gl_FragCoord.x < 16.0) result = vec4(d.x, d.z, d.w, 1.0);
    else if (gl_FragCoord.x < 32.0) result = vec4(vt_Lights_Colour[0].rgb, 1.0);
    else result = vec4(a.r, a.g, a.a, 1.0);
}
)";
const DescShaderBuffer kLightsBuffer[] = {{"Lights", 0, 272}};
const DescShaderUniform kLightsUniforms[] = {{"vt_Lights_Direction", 0, 0, 128, 3, 4, 1, 8},
                                             {"vt_Lights_Colour", 0, 128, 128, 3, 4, 1, 8},
                                             {"vt_AmbientColour", 0, 256, 16, 3, 4, 1, 0}};

TEST(FrameDrawTest, AGameShaderReceivesTheLightsAsTheLightBuiltinsKeepThem)
{
    static const uint8_t kRedBytes[3] = {255, 0, 0};
    const std::string strip = WritePair(kRedBytes, kRedBytes);
    // Blocks at x 0, 16 and 32 on one shaded layer.
    std::string text = "game name=\"Lit\" width=64 height=48 v2=1\n"
                       "sprite spr_pair file=" +
                       strip +
                       " frames=2 width=8 height=8\n"
                       "object o_block sprite=0\nend\n"
                       "room rm width=64 height=48 speed=60 colour=0x000000 show_colour=1\n"
                       "    layer Shaded type=instances depth=0\n"
                       "    instance o_block x=0 y=0 image_speed=0 layer=Shaded\n"
                       "    instance o_block x=16 y=0 image_speed=0 layer=Shaded\n"
                       "    instance o_block x=32 y=0 image_speed=0 layer=Shaded\n"
                       "end\n";
    GameDescription game;
    GameRun::Parse(text.c_str(), &game);
    DescShaderSpec lights = PlacingShader("sh_lights", kLightsPixel);
    lights.stage[1].buffers = kLightsBuffer;
    lights.stage[1].bufferCount = 1;
    lights.stage[1].uniforms = kLightsUniforms;
    lights.stage[1].uniformCount = 3;
    Desc_AddShader(&game, lights);
    GameRun run;
    run.WriteGame(game);
    run.Start();
    RoomLayer* shaded = Layer_FindByName(Run_Room, "Shaded");
    ASSERT_NE(shaded, nullptr);
    shaded->shader = Shader_Find("sh_lights");
    ASSERT_EQ(shaded->shader, 0);

    // Nothing defined: no light, and the ambient colour white and opaque.
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(Graphics_GetPixel(4, 4), 0xFF000000u);
    EXPECT_EQ(Graphics_GetPixel(20, 4), 0xFF000000u);
    EXPECT_EQ(Graphics_GetPixel(36, 4), 0xFFFFFFFFu);

    // A red light shining along -z: the shader gets the direction towards
    // it, (0, 0, 1) with w 1, and its colour once enabled; the ambient
    // colour word is taken as given, its alpha byte 0 included.
    CallBuiltin("draw_light_define_direction", {Value(0), Value(0), Value(0), Value(-5), Value(0x0000FF)});
    CallBuiltin("draw_light_enable", {Value(0), Value(1)});
    CallBuiltin("draw_light_define_ambient", {Value(0x00FF00)});
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(Graphics_GetPixel(4, 4), 0xFFFFFF00u) << "x 0, z 1, w 1";
    EXPECT_EQ(Graphics_GetPixel(20, 4), 0xFF0000FFu) << "red";
    EXPECT_EQ(Graphics_GetPixel(36, 4), 0xFF00FF00u) << "red 0, green 1, alpha 0";

    // A disabled light's colour reaches the shader as zero.
    CallBuiltin("draw_light_enable", {Value(0), Value(0)});
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(Graphics_GetPixel(20, 4), 0xFF000000u);
    EXPECT_EQ(run.Finish(), 0);
    unlink(strip.c_str());
}

TEST(FrameDrawTest, WithABackBufferSmallerThanTheWindowTheMouseMeetsTheGUIWhereItIsShown)
{
    // Both frames red: the cursor's frame moves on every frame.
    static const uint8_t kRedBytes[3] = {255, 0, 0};
    const std::string strip = WritePair(kRedBytes, kRedBytes);
    // One view whose port is a quarter of the 64 x 48 window: the back
    // buffer is 32 x 24 and the present stretches it over the window; the
    // GUI keeps the application surface's 64 x 48.
    std::string game = "game name=\"Mouse\" width=64 height=48\n"
                       "sprite spr_pair file=" +
                       strip +
                       " frames=2 width=8 height=8\n"
                       "room rm width=64 height=48 speed=60 colour=0x000000 show_colour=1 views=1\n"
                       "    view 0 visible=1 width=64 height=48 port_width=32 port_height=24\n"
                       "end\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_EQ(run.Frames(1), 1);
    // The window's middle is the GUI's middle.
    const Matrix gui = Render_GetGUIInverse();
    EXPECT_FLOAT_EQ(40.0f * gui.m[0] + gui.m[12], 40.0f);
    EXPECT_FLOAT_EQ(30.0f * gui.m[5] + gui.m[13], 30.0f);

    // A virtual key under the pressed window pixel takes the press.
    VirtualKey* key = VirtualKey_FindFree();
    ASSERT_NE(key, nullptr);
    *key = {};
    key->flags = VIRTUAL_KEY_IN_USE;
    key->x = 36;
    key->y = 26;
    key->right = 44;
    key->bottom = 34;
    key->key = 'G';
    // The cursor sprite follows the mouse where the window shows it.
    CursorSprite = 0;
    IO_OnMouseMove(40, 30);
    IO_OnButtonDown(1, 40, 30);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_TRUE(IO_KeyPressed('G'));
    // Window (40, 30) is back-buffer (20, 15), where the red frame lands.
    EXPECT_EQ(Graphics_GetPixel(22, 17), 0xFF0000FFu);
    EXPECT_EQ(Graphics_GetPixel(18, 13), 0xFF000000u);
    CursorSprite = -1;
    EXPECT_EQ(run.Finish(), 0);
    unlink(strip.c_str());
}

TEST(FrameDrawTest, AResizeStillSettlingWhenARunEndsLeavesTheNextRunsBackBufferAlone)
{
    // The first game asks for another window size as it starts, and ends
    // while the window is still settling.
    {
        GameRun first;
        first.WriteGame("game name=\"Resize\" width=64 height=48\ncode\n.entry ev_create\n"
                        "    push.i.i 80\n    conv.i.v\n    push.i.i 100\n    conv.i.v\n"
                        "    call.i window_set_size 2\n    popz.v\n    exit.i\nend\n"
                        "object o_resizer\n    event create code=ev_create\nend\n"
                        "room rm width=64 height=48 speed=60\n    instance o_resizer x=0 y=0\nend\n");
        first.Start();
        ASSERT_EQ(first.Frames(1), 1);
        ASSERT_GT(DisplayResetCountdown, 1) << "the device follows a resized window a few frames later";
        EXPECT_EQ(first.Finish(), 0);
    }
    // The next game's back buffer keeps the size of its views' ports, also
    // past the frames the first window would have waited.
    GameRun run;
    run.WriteGame("game name=\"Ports\" width=64 height=48\n"
                  "room rm width=64 height=48 speed=60 views=1\n"
                  "    view 0 visible=1 width=64 height=48 port_width=32 port_height=24\n"
                  "end\n");
    run.Start();
    EXPECT_EQ(DisplayResetCountdown, 0);
    ASSERT_EQ(run.Frames(12), 12);
    int width = 0;
    int height = 0;
    Graphics_GetBackbufferSize(&width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(run.Finish(), 0);
}

struct FollowCase {
    const char* view;   // the view's words
    const char* place;  // the followed instance's words
    float x, y;         // where the view ends after one frame
};

class ViewFollowTest : public testing::TestWithParam<FollowCase> {};

// One game run per process: each case is a test of its own.
TEST_P(ViewFollowTest, LegacyViewsFollowTheirInstanceWithinTheRoom)
{
    const FollowCase& c = GetParam();
    GameRun run;
    std::string game = "game name=\"Follow\" width=64 height=48\nobject o_target\nend\n"
                       "room rm width=64 height=48 speed=60 views=1\n    view 0 visible=1 ";
    game += c.view;
    game += " port_width=64 port_height=48 follow=o_target\n    instance o_target ";
    game += c.place;
    game += "\nend\n";
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_EQ(run.Frames(1), 1);
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_FLOAT_EQ(Run_Room->views[0].x, c.x) << c.view << " / " << c.place;
    EXPECT_FLOAT_EQ(Run_Room->views[0].y, c.y) << c.view << " / " << c.place;
    EXPECT_EQ(run.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewFollowTest,
                         testing::Values(
                             // Inside the borders: the view stays.
                             FollowCase{"x=0 y=0 width=32 height=24 border_x=8 border_y=8", "x=16 y=12", 0, 0},
                             // Past the right border: the view moves so the border holds.
                             FollowCase{"x=0 y=0 width=32 height=24 border_x=8 border_y=8", "x=40 y=12", 16, 0},
                             // Never past the room's edge.
                             FollowCase{"x=0 y=0 width=32 height=24 border_x=8 border_y=8", "x=63 y=47", 32, 24},
                             // At most the speed per step.
                             FollowCase{"x=0 y=0 width=32 height=24 border_x=8 border_y=8 speed_x=3 speed_y=2",
                                        "x=60 y=40", 3, 2},
                             // A view wider than the room ends at the room's width less its own.
                             FollowCase{"x=0 y=0 width=100 height=24 border_x=8 border_y=8", "x=40 y=12", -36, 0}));

}  // namespace

}  // namespace frame_draw_test
