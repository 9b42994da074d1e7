// Skeleton sprites in the running program: a skeleton carried into the data
// file by the writer (its texts scrambled), an instance of it animated by
// the frame step and drawn with its own skeleton, its slot maps in a list
// that owns them, its animation event reaching the instance with
// event_data, draw_skeleton from another object's draw event, the
// tint-black colour and the bounds lines under game shaders, and a skeleton
// record that does not decode reported once and ending the game once its
// first room has started.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ColourVertexShader.h"
#include "SkeletonSpriteFiles.h"
#include "datafile/ShaderChunk.h"
#include "e2e/GameRun.h"
#include "instance/CurrentRoom.h"
#include "render/GraphicsReadback.h"
#include "render/Shader.h"
#include "room/Layer.h"
#include "room/Room.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace skeleton_sprite_game_test {

namespace {

constexpr uint32_t kRed = 0x0000FFu;  // 0x00BBGGRR
constexpr uint32_t kGreen = 0x00FF00u;

std::string Print(const std::string& call)
{
    return call + "    call.i show_debug_message 1\n    popz.v\n";
}

std::string Real(double value)
{
    return "    push.d " + std::to_string(value) + "\n    conv.d.v\n";
}

std::string Text(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n";
}

std::string Game(const std::string& json)
{
    std::string game = "game name=\"Bones\" width=64 height=48 v2=1\n"
                       "builtin event_data\n"
                       "code\n"
                       ".entry o_hero_create\n" +
                       Print("    call.i skeleton_animation_get 0\n") +
                       Print(Real(0) + "    call.i skeleton_get_num_bounds 0\n") +
                       // The slot maps go into a list that owns them.
                       "    call.i ds_list_create 0\n    pop.v.v local.l\n    push.v local.l\n" + Real(0) +
                       "    call.i skeleton_slot_data 2\n    popz.v\n" + Real(0) +
                       "    push.v local.l\n    call.i ds_list_find_value 2\n    pop.v.v local.m\n" +
                       Print(Text("name") + "    push.v local.m\n    call.i ds_map_find_value 2\n") +
                       "    push.v local.l\n    call.i ds_list_destroy 1\n    popz.v\n" +
                       Print(Real(1) + "    push.v local.m\n    call.i ds_exists 2\n") +
                       "    exit.i\n"
                       ".entry o_hero_event\n" +
                       Print(Text("name") + "    push.v self.event_data\n    call.i ds_map_find_value 2\n") +
                       Print(Text("integer") + "    push.v self.event_data\n    call.i ds_map_find_value 2\n") +
                       "    exit.i\n"
                       ".entry o_probe_draw\n";
    // draw_skeleton(0, "walk", "alt", 0, 12, 40, 0.5, 0.5, 0, c_white, 1),
    // pushed last first: the alt skin's back is green, 16 x 16 at half size.
    game += Real(1) + Real(0xFFFFFF) + Real(0) + Real(0.5) + Real(0.5) + Real(40) + Real(12) + Real(0) + Text("alt") +
            Text("walk") + Real(0) + "    call.i draw_skeleton 11\n    popz.v\n    exit.i\nend\n";
    game += "sprite spr_hero file=\"" + json +
            "\"\n"
            "object o_hero sprite=0\n"
            "    event create code=o_hero_create\n"
            "    event other 59 code=o_hero_event\n"
            "end\n"
            "object o_probe\n    event draw 0 code=o_probe_draw\nend\n"
            "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
            "    instance o_hero x=32 y=24\n"
            "    instance o_probe x=0 y=0\n"
            "end\n";
    return game;
}

using SkeletonSpriteGameTest = HeroFilesTest;

TEST_F(SkeletonSpriteGameTest, ASkeletonSpriteFromTheDataFileAnimatesDrawsAndRaisesItsEvents)
{
    GameRun run;
    run.WriteGame(Game(m_folder + "hero.json").c_str());
    // The page image travels inside the data file: the game's folder does
    // not have the skeleton's files.
    run.Start();
    // The game runs at 60 frames a second and the sprite plays at 30: 40
    // frames are 20 of the animation, 2/3 s.
    ASSERT_EQ(run.Frames(40), 40);
    // The body has walked about 6 pixels right of (32, 24): red about it,
    // green at its middle.
    EXPECT_EQ(Graphics_GetPixel(25, 24) & 0x00FFFFFFu, kRed);
    EXPECT_EQ(Graphics_GetPixel(40, 24) & 0x00FFFFFFu, kGreen);
    EXPECT_EQ(Graphics_GetPixel(2, 2) & 0x00FFFFFFu, 0u);
    // draw_skeleton's half-size alt skin at (12, 40): green all over.
    EXPECT_EQ(Graphics_GetPixel(7, 37) & 0x00FFFFFFu, kGreen);
    const std::string output = run.Output();
    std::string missing;
    EXPECT_TRUE(InOrder(output, {"walk\n1\nback\n0\n", "step\n3\n"}, &missing)) << missing << "\n" << output;
    EXPECT_EQ(output.find("silent"), std::string::npos) << "the silent key lies at 1 s";
    EXPECT_EQ(run.Finish(), 0);
}

// A game shader that shows what it receives: red from the vertex colour,
// green half the tint-black alpha, blue the tint-black blue.
const char* const kTintPixel = R"(#version 330 core
layout(std140) uniform ps_cb0 { vec4 vt_SkeletonTintBlackColour; };
in vec4 v_colour;
out vec4 result;
void main()
{
    vec4 t = vt_SkeletonTintBlackColour;
    result = vec4(v_colour.r, t.a * 0.5, t.b, 1.0);
}
)";
const DescShaderBuffer kTintBuffers[2][1] = {{{"Matrices", 0, 320}}, {{"Globals", 0, 16}}};
const DescShaderUniform kTintUniforms[2][1] = {{{"vt_Matrices", 0, 0, 320, 5, 4, 4, 5}},
                                               {{"vt_SkeletonTintBlackColour", 0, 0, 16, 3, 4, 1, 0}}};
const DescShaderInput kTintInputs[] = {{"POSITION", 0}, {"COLOR", 0}};

DescShaderSpec TintShader(const char* name)
{
    DescShaderSpec shader;
    shader.name = name;
    shader.vertexSource = kColourVertexSource;
    shader.pixelSource = kTintPixel;
    for (int stage = 0; stage < 2; ++stage) {
        shader.stage[stage].buffers = kTintBuffers[stage];
        shader.stage[stage].bufferCount = 1;
        shader.stage[stage].uniforms = kTintUniforms[stage];
        shader.stage[stage].uniformCount = 1;
    }
    shader.stage[0].inputs = kTintInputs;
    shader.stage[0].inputCount = 2;
    return shader;
}

TEST_F(SkeletonSpriteGameTest, GameShadersGetEachSlotsTintBlackAndTheBoundsLinesAsTheyAre)
{
    // The front slot's dark colour is blue; the others have none (black).
    std::string json = kHeroJson;
    const std::string front = "\"blend\": \"additive\"";
    json.replace(json.find(front), front.size(), front + ", \"dark\": \"0000ff\"");
    FILE* out = fopen((m_folder + "hero.json").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs(json.c_str(), out);
    fclose(out);

    // Two heroes at half-pixel places showing their bounds, each on a layer
    // of its own shader; the draw colour is black.
    const std::string text = "game name=\"Tinted\" width=128 height=48 v2=1\nbuiltin x\nbuiltin y\ncode\n"
                             ".entry o_hero_create\n"
                             "    push.v self.x\n    push.d 0.5\n    conv.d.v\n    add.v.v\n    pop.v.v self.x\n"
                             "    push.v self.y\n    push.d 0.5\n    conv.d.v\n    add.v.v\n    pop.v.v self.y\n" +
                             Real(1) + "    call.i skeleton_collision_draw_set 1\n    popz.v\n" + Real(0) +
                             "    call.i draw_set_colour 1\n    popz.v\n    exit.i\nend\n"
                             "sprite spr_hero file=\"" +
                             m_folder +
                             "hero.json\"\n"
                             "object o_hero sprite=0\n    event create code=o_hero_create\nend\n"
                             "room rm width=128 height=48 speed=30 colour=0x000000 show_colour=1\n"
                             "    layer First type=instances depth=0\n"
                             "    layer Second type=instances depth=-10\n"
                             "    instance o_hero x=32 y=24 layer=First\n"
                             "    instance o_hero x=96 y=24 layer=Second\n"
                             "end\n";
    GameDescription game;
    GameRun::Parse(text.c_str(), &game);
    Desc_AddShader(&game, TintShader("sh_first"));
    Desc_AddShader(&game, TintShader("sh_second"));
    GameRun run;
    run.WriteGame(game);
    run.Start();
    Layer_FindByName(Run_Room, "First")->shader = Shader_Find("sh_first");
    Layer_FindByName(Run_Room, "Second")->shader = Shader_Find("sh_second");
    ASSERT_EQ(run.Frames(1), 1);

    constexpr uint32_t kBack = 0x0080FFu;   // white vertices, tint (0, 0, 0, 1)
    constexpr uint32_t kFront = 0xFF80FFu;  // white vertices, tint (0, 0, 1, 1)
    constexpr uint32_t kLine = 0x008000u;   // black lines after the box slot's tint
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {20, 14, kBack, "the back slot alone"},
        {33, 25, kFront, "the front slot, its own tint sent after a flush"},
        {84, 14, kBack, "the second shader is sent the tint although the values are the same"},
        {97, 25, kFront, "the second hero's front slot"},
        // The box 16.5 .. 48.5 by 8.5 .. 40.5 is drawn where it lies, over
        // the back slot's edge, not a pixel down and right.
        {24, 8, kLine, "the box's top edge"},
        {24, 9, kBack, "below the top edge"},
        {16, 20, kLine, "the box's left edge"},
        {24, 7, 0, "above the box"},
        {88, 8, kLine, "the second box's top edge"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Graphics_GetPixel(c.x, c.y) & 0x00FFFFFFu, c.colour)
            << c.what << " at " << c.x << ", " << c.y << ": " << std::hex << Graphics_GetPixel(c.x, c.y);
    EXPECT_EQ(run.Finish(), 0) << run.Output();
}

// A game whose first room's code says what runs: its instance's Create
// event, the instance's and the room's creation code, and its Step event.
std::string StartProbeGame(const std::string& json)
{
    return "game name=\"Bones\" width=64 height=48 v2=1\n"
           "code\n"
           ".entry o_create\n" +
           Print(Text("create event")) + "    exit.i\n.entry o_step\n" + Print(Text("step event")) +
           "    exit.i\n.entry i_create\n" + Print(Text("instance creation code")) + "    exit.i\n.entry rm_create\n" +
           Print(Text("room creation code")) +
           "    exit.i\nend\n"
           "sprite spr_hero file=\"" +
           json +
           "\"\n"
           "object o_probe\n"
           "    event create code=o_create\n"
           "    event step 0 code=o_step\n"
           "end\n"
           "room rm width=64 height=48 speed=30 code=rm_create\n"
           "    instance o_probe x=0 y=0 code=i_create\n"
           "end\n";
}

TEST_F(SkeletonSpriteGameTest, ASkeletonRecordThatDoesNotDecodeIsReportedOnceAndEndsTheGameOnceStarted)
{
    // A skeleton text the reader refuses: the record is reported, the load
    // goes on, the game starts (its first room's Create event and creation
    // code run), and then the count ends it before its first step.
    FILE* out = fopen((m_folder + "hero.json").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs("{\"bones\": [ { \"name\": 7 } ]}", out);
    fclose(out);
    GameRun run;
    run.WriteGame(StartProbeGame(m_folder + "hero.json").c_str());
    run.Start();
    EXPECT_EQ(run.Frames(2), 0) << "the game does not run";
    EXPECT_EQ(run.Finish(), 1);
    const std::string output = run.Output();
    const std::string report =
        std::string(77, '!') + "\n" + std::string(77, '!') + "\nSkeleton Error Detected: spr_hero - bone 0: ";
    const size_t first = output.find(report);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(report, first + 1), std::string::npos) << "reported once";
    const size_t summary = output.find("Skeleton Errors Detected: 1 errors found - last error:");
    ASSERT_NE(summary, std::string::npos) << output;
    for (const char* ran : {"create event\n", "instance creation code\n", "room creation code\n"}) {
        const size_t at = output.find(ran);
        EXPECT_NE(at, std::string::npos) << ran << output;
        EXPECT_LT(at, summary) << ran << " runs before the error ends the game\n" << output;
    }
    EXPECT_EQ(output.find("step event"), std::string::npos) << output;
}

}  // namespace

}  // namespace skeleton_sprite_game_test
