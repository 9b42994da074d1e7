// Skeleton sprites in the running program: a skeleton carried into the data
// file by the writer (its texts scrambled), an instance of it animated by
// the frame step and drawn with its own skeleton, its animation event
// reaching the instance with event_data, draw_skeleton from another
// object's draw event, and a skeleton record that does not decode reported
// once and ending the start-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "SkeletonSpriteFiles.h"
#include "e2e/GameRun.h"
#include "render/GraphicsReadback.h"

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
    game += "sprite spr_hero file=\"" + json + "\"\n"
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
    EXPECT_TRUE(InOrder(output, {"walk\n1\n", "step\n3\n"}, &missing)) << missing << "\n" << output;
    EXPECT_EQ(output.find("silent"), std::string::npos) << "the silent key lies at 1 s";
    EXPECT_EQ(run.Finish(), 0);
}

TEST_F(SkeletonSpriteGameTest, ASkeletonRecordThatDoesNotDecodeIsReportedOnceAndEndsTheStart)
{
    // A skeleton text the reader refuses: the record is reported, the load
    // goes on, and the start-up ends with the count.
    FILE* out = fopen((m_folder + "hero.json").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs("{\"bones\": [ { \"name\": 7 } ]}", out);
    fclose(out);
    GameRun run;
    run.WriteGame(Game(m_folder + "hero.json").c_str());
    run.Start();
    EXPECT_EQ(run.Frames(2), 0) << "the game does not run";
    EXPECT_EQ(run.Finish(), 1);
    const std::string output = run.Output();
    const std::string report = std::string(77, '!') + "\n" + std::string(77, '!') +
                               "\nSkeleton Error Detected: spr_hero - bone 0: ";
    const size_t first = output.find(report);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(report, first + 1), std::string::npos) << "reported once";
    EXPECT_NE(output.find("Skeleton Errors Detected: 1 errors found - last error:"), std::string::npos) << output;
}

}  // namespace
