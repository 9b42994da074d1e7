// Skeleton sprites posed as exported, in the running program: an IK
// constraint, a transform constraint, a path constraint, a linked mesh
// taking its parent's deform keys and a point attachment named by the
// attachment built-in, drawn and read back; what the text holds that
// posing does not apply printed once. The animation update event runs only
// for the pose drawn (not before Create, not for bounding boxes), and
// draw_self from a Draw GUI event shows the instance's own skin.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "SkeletonSpriteFiles.h"
#include "e2e/GameRun.h"
#include "render/GraphicsReadback.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace skeleton_pose_game_test {

namespace {

constexpr uint32_t kRed = 0x0000FFu;  // 0x00BBGGRR
constexpr uint32_t kGreen = 0x00FF00u;

std::string Print(const std::string& call)
{
    return call + "    call.i show_debug_message 1\n    popz.v\n";
}

std::string Text(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n";
}

// Drawn at (32, 24), y pointing down on screen:
// - the arm (16 long) turned by the IK constraint "reach" towards "aim",
//   16 above the root: its red "hand" (8 x 8) at the arm's tip, (32, 8);
// - "follower" at (-16, 0) moved by the transform constraint onto "leader"
//   at (-16, -16): its green "shadow" at (16, 40);
// - "rider" put half way along the straight path "rail" from (-24, 16) to
//   (0, 16): its red "flag" (6 x 6) at (20, 8);
// - "patch", a red linked mesh of the green mesh "base" (8 x 8 about
//   (12, -16)), moved 8 right by base's deform key: about (52, 40);
// - the point "muzzle" at the arm's tip.
const char* const kPoseJson = R"({
  "skeleton": { "width": 64, "height": 48 },
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "length": 16 },
    { "name": "aim", "parent": "root", "y": 16 },
    { "name": "follower", "parent": "root", "x": -16 },
    { "name": "leader", "parent": "root", "x": -16, "y": -16 },
    { "name": "rider", "parent": "root" }
  ],
  "slots": [
    { "name": "hand", "bone": "arm", "attachment": "hand" },
    { "name": "socket", "bone": "arm", "attachment": "muzzle" },
    { "name": "shadow", "bone": "follower", "attachment": "shadow" },
    { "name": "patch", "bone": "root", "attachment": "patch" },
    { "name": "rail", "bone": "root", "attachment": "rail" },
    { "name": "flag", "bone": "rider", "attachment": "flag" }
  ],
  "ik": [ { "name": "reach", "bones": [ "arm" ], "target": "aim" } ],
  "transform": [ { "name": "copy", "bones": [ "follower" ], "target": "leader", "rotateMix": 0, "scaleMix": 0, "shearMix": 0 } ],
  "path": [ { "name": "ride", "bones": [ "rider" ], "target": "rail", "position": 0.5 } ],
  "skins": [ { "name": "default", "attachments": {
    "hand": { "hand": { "path": "red", "x": 16, "width": 8, "height": 8 } },
    "socket": { "muzzle": { "type": "point", "x": 16 } },
    "shadow": { "shadow": { "path": "green", "width": 8, "height": 8 } },
    "patch": {
      "base": { "type": "mesh", "path": "green", "uvs": [ 0,1, 1,1, 1,0, 0,0 ], "triangles": [ 0,1,2, 2,3,0 ], "hull": 4,
                "vertices": [ 8,-20, 16,-20, 16,-12, 8,-12 ] },
      "patch": { "type": "linkedmesh", "parent": "base", "path": "red" }
    },
    "rail": { "rail": { "type": "path", "vertexCount": 6, "vertices": [ -32,16, -24,16, -16,16, -8,16, 0,16, 8,16 ],
                        "lengths": [ 24, 24 ] } },
    "flag": { "flag": { "path": "red", "width": 6, "height": 6 } }
  } } ],
  "events": { "thud": { "audio": "thud.wav" } },
  "animations": {
    "pose": { "deform": { "default": { "patch": { "base": [
      { "time": 0, "vertices": [ 8,0, 8,0, 8,0, 8,0 ] }, { "time": 1, "vertices": [ 8,0, 8,0, 8,0, 8,0 ] } ] } } } }
  }
}
)";

class SkeletonPoseGameTest : public HeroFilesTest {
protected:
    void TearDown() override
    {
        for (const char* name : {"pose.json", "pose.atlas"})
            unlink((m_folder + name).c_str());
    }

    // The skeleton's files beside the hero's page image.
    void WritePose(const char* json)
    {
        for (const auto& [name, text] :
             {std::pair<const char*, const char*>{"pose.json", json}, {"pose.atlas", kHeroAtlas}}) {
            FILE* out = fopen((m_folder + name).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            fputs(text, out);
            fclose(out);
        }
    }
};

TEST_F(SkeletonPoseGameTest, ConstraintsLinkedMeshDeformsAndPointsPoseAsExported)
{
    WritePose(kPoseJson);
    GameRun run;
    run.WriteGame(("game name=\"Pose\" width=64 height=48 v2=1\n"
                   "code\n"
                   ".entry o_pose_create\n" +
                   Print(Text("socket") + "    call.i skeleton_attachment_get 1\n") +
                   "    exit.i\n"
                   "end\n"
                   "sprite spr_pose file=\"" +
                   m_folder +
                   "pose.json\"\n"
                   "object o_pose sprite=0\n"
                   "    event create code=o_pose_create\n"
                   "end\n"
                   "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                   "    instance o_pose x=32 y=24\n"
                   "end\n")
                      .c_str());
    run.Start();
    ASSERT_EQ(run.Frames(3), 3);
    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    } probes[] = {
        {"the hand at the arm turned up by IK", 32, 8, kRed},
        {"where the hand would be unturned", 48, 24, 0},
        {"the shadow moved onto the leader", 16, 40, kGreen},
        {"where the follower stands", 16, 24, 0},
        {"the flag half way along the rail", 20, 8, kRed},
        {"the linked mesh moved by its parent's deform", 52, 40, kRed},
        {"where the mesh lies undeformed", 44, 40, 0},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Graphics_GetPixel(p.x, p.y) & 0x00FFFFFFu, p.colour)
            << p.what << " at " << p.x << ", " << p.y << ": " << std::hex << Graphics_GetPixel(p.x, p.y);
    EXPECT_EQ(run.Finish(), 0);
    const std::string output = run.Output();
    EXPECT_NE(output.find("muzzle\n"), std::string::npos) << output;
    const std::string report =
        "Skeleton sprite 'spr_pose': not applied: event 'thud': its sound 'thud.wav' is not played\n";
    const size_t first = output.find(report);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(report, first + 1), std::string::npos) << "reported once";
}

TEST_F(SkeletonPoseGameTest, TheUpdateEventRunsForTheDrawnPoseOnlyAndDrawSelfShowsTheInstancesSkin)
{
    // Create sets "ready" and the alt skin (whose back square is green);
    // the update event reads "ready", which fails before Create. The Draw
    // event draws nothing; the Draw GUI event draws with draw_self.
    GameRun run;
    run.WriteGame(("game name=\"Bones\" width=64 height=48 v2=1\n"
                   "code\n"
                   ".entry o_hero_create\n"
                   "    push.i.i 1\n    pop.v.i self.ready\n" +
                   Text("alt") +
                   "    call.i skeleton_skin_set 1\n    popz.v\n"
                   "    exit.i\n"
                   ".entry o_hero_update\n"
                   "    push.v self.ready\n    popz.v\n" +
                   Print(Text("update")) +
                   "    exit.i\n"
                   ".entry o_hero_draw\n    exit.i\n"
                   ".entry o_hero_gui\n    call.i draw_self 0\n    popz.v\n    exit.i\n"
                   "end\n"
                   "sprite spr_hero file=\"" +
                   m_folder +
                   "hero.json\"\n"
                   "object o_hero sprite=0\n"
                   "    event create code=o_hero_create\n"
                   "    event other 58 code=o_hero_update\n"
                   "    event draw 0 code=o_hero_draw\n"
                   "    event draw 64 code=o_hero_gui\n"
                   "end\n"
                   "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                   "    instance o_hero x=32 y=24\n"
                   "end\n")
                      .c_str());
    run.Start();
    ASSERT_EQ(run.Frames(5), 5) << run.Output();
    // The back square about (32, 24) in the alt skin's green.
    EXPECT_EQ(Graphics_GetPixel(20, 24) & 0x00FFFFFFu, kGreen) << std::hex << Graphics_GetPixel(20, 24);
    EXPECT_EQ(run.Finish(), 0);
    const std::string output = run.Output();
    EXPECT_EQ(output.find("not set before reading"), std::string::npos) << output;
    size_t updates = 0;
    for (size_t at = output.find("update\n"); at != std::string::npos; at = output.find("update\n", at + 1))
        ++updates;
    EXPECT_EQ(updates, 5u) << "one per frame drawn\n" << output;
}

}  // namespace

}  // namespace skeleton_pose_game_test
