// "-profiledump FILE SECONDS": the real program profiles every frame and
// writes the summed call table, slowest first, at the game's end (and every
// SECONDS of the stepped clock while it runs).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/RecordedGame.h"
#include "vm/Profiler.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace profile_dump_test {

namespace {

namespace fs = std::filesystem;

// The draw event's built-in: each call takes 3 ms of the stepped clock.
void F_SlowWork(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    result->kind = KIND_UNDEFINED;
    GameRun::Advance(3000);
}

const char* const kGame = "game name=\"Profiled\" width=64 height=64\ncode\n.entry ev_draw\n"
                          "    call.i slow_work 0\n    popz.v\n    exit.i\nend\n"
                          "object o_x\n    event draw 0 code=ev_draw\nend\n"
                          "room r width=64 height=64 speed=30\n    instance o_x x=0 y=0\nend\n";

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Row {
    std::string name;
    double perFrame;
    double perCall;
    double callsPerFrame;
};

// The table's rows (after the 7 lines of totals and headings).
std::vector<Row> TableRows(const std::vector<std::string>& lines)
{
    std::vector<Row> rows;
    for (size_t i = 7; i < lines.size(); ++i) {
        char name[64] = {};
        Row row;
        if (sscanf(lines[i].c_str(), "%63s %lf %lf %lf", name, &row.perFrame, &row.perCall, &row.callsPerFrame) == 4) {
            row.name = name;
            rows.push_back(row);
        }
    }
    return rows;
}

const Row* FindRow(const std::vector<Row>& rows, const std::string& name)
{
    for (const Row& row : rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

TEST(ProfileDumpTest, TheDumpAtGameEndListsEveryMarkSlowestFirst)
{
    BuiltinFunction_Register("slow_work", F_SlowWork, 0, 0);
    GameRun run;
    run.WriteGame(kGame);
    const std::string dump = run.Folder() + "/p.txt";
    run.Start({"-profiledump", dump, "0"});
    ASSERT_EQ(run.Frames(10), 10);
    run.Finish();

    const std::vector<std::string> lines = ReadLines(dump);
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(lines[0], run.GamePath() + " (Linux)");
    char expected[64];
    snprintf(expected, sizeof expected, "%-30s %d", "Frame Count:", 10);
    EXPECT_EQ(lines[1], expected);
    EXPECT_EQ(lines[2].rfind("Frame total ms:", 0), 0u);
    EXPECT_EQ(lines[3].rfind("Average frame time(ms):", 0), 0u);
    EXPECT_EQ(lines[4].rfind("Average step time(ms):", 0), 0u);
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6].rfind("CALL ", 0), 0u);

    const std::vector<Row> rows = TableRows(lines);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].perFrame, rows[i].perFrame) << rows[i].name;
    struct Expected {
        const char* name;
        double callsPerFrame;
    };
    const Expected marks[] = {
        {"[DoAStep]", 1.0},    {"[DrawRoom]", 1.0},    {"ev_draw", 1.0},     {"slow_work", 1.0},
        {"[HandleStep]", 3.0}, {"[Start_Frame]", 1.0}, {"[End_Frame]", 1.0}, {"[SoundTick]", 1.0},
    };
    for (const Expected& mark : marks) {
        const Row* row = FindRow(rows, mark.name);
        ASSERT_NE(row, nullptr) << mark.name;
        EXPECT_DOUBLE_EQ(row->callsPerFrame, mark.callsPerFrame) << mark.name;
    }
    // The built-in's own 3 ms, within a few clock reads; the marks around
    // it hold it.
    EXPECT_NEAR(FindRow(rows, "slow_work")->perCall, 3.0, 0.05);
    EXPECT_GE(FindRow(rows, "ev_draw")->perFrame, FindRow(rows, "slow_work")->perFrame);
    EXPECT_GE(FindRow(rows, "[DrawRoom]")->perFrame, FindRow(rows, "ev_draw")->perFrame);
    EXPECT_GE(FindRow(rows, "[DoAStep]")->perFrame, FindRow(rows, "[DrawRoom]")->perFrame);
    // Nothing in the table is left unnamed.
    EXPECT_EQ(FindRow(rows, "<?>"), nullptr);
}

TEST(ProfileDumpTest, APeriodicDumpIsWrittenEachIntervalAndABareNameLandsInTheSaveFolder)
{
    BuiltinFunction_Register("slow_work", F_SlowWork, 0, 0);
    GameRun run;
    run.WriteGame(kGame);
    // The save folder goes under the run's own folder.
    const char* savedHome = getenv("XDG_DATA_HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    setenv("XDG_DATA_HOME", run.Folder().c_str(), 1);
    run.Start({"-profiledump", "p.txt", "1"});
    // A second of frames at 30 a second, then some.
    ASSERT_EQ(run.Frames(40), 40);
    const std::string dump = Profiler.DumpFileName();
    EXPECT_EQ(fs::path(dump).filename(), "p.txt");
    EXPECT_EQ(fs::path(dump).parent_path().parent_path(), fs::path(run.Folder()));
    ASSERT_TRUE(fs::exists(dump));
    const std::vector<std::string> periodic = ReadLines(dump);
    ASSERT_GT(periodic.size(), 1u);
    const int framesAtDump = atoi(periodic[1].c_str() + 30);
    EXPECT_GT(framesAtDump, 25);
    EXPECT_LT(framesAtDump, 40);
    run.Finish();
    const std::vector<std::string> last = ReadLines(dump);
    ASSERT_GT(last.size(), 1u);
    EXPECT_EQ(atoi(last[1].c_str() + 30), 40);
    if (savedHome != nullptr)
        setenv("XDG_DATA_HOME", home.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// The engine's own phases in the layers below the frame step: each game's
// dump names the phases its frames went through, every one of them timed
// where it runs (collision tests, bounding boxes and masks in the instance
// and sprite layers, the physics step, the view and sprite drawing).
struct PhaseGame {
    const char* label;
    std::string (*describe)(const std::string& frame);
    std::vector<const char*> phases;
};

// Two rocks with precise masks touching every step, drifting right (their
// boxes recomputed), one drawn at twice its width (the transformed path),
// the other plainly.
std::string CollidingSprites(const std::string& frame)
{
    return "game name=\"Sprites\" width=64 height=64\nbuiltin x\ncode\n" + RecordedGame_Entry("hit", "hit") +
           ".entry drift\n    push.v self.x\n    push.i.i 1\n    conv.i.v\n    add.v.v\n    pop.v.v self.x\n"
           "    exit.i\n"
           "end\nsprite spr file=" +
           frame +
           " frames=1 width=16 height=16 precise=1\n"
           "object o_rock sprite=0\n    event collision o_rock code=hit\n    event step 0 code=drift\nend\n"
           "room r width=64 height=64 speed=30\n"
           "    instance o_rock x=10 y=10 scale_x=2\n    instance o_rock x=14 y=12\nend\n";
}

// A box falling onto a floor in a physics room.
std::string FallingBox(const std::string& frame)
{
    return "game name=\"Physics\" width=64 height=64\ncode\nend\n"
           "sprite spr file=" +
           frame +
           " frames=1 width=16 height=16\n"
           "object o_floor sprite=0 physics=1 shape=1 density=0\n"
           "    point 0 0\n    point 64 0\n    point 64 16\n    point 0 16\nend\n"
           "object o_box sprite=0 physics=1 shape=1 density=0.5\n"
           "    point 0 0\n    point 16 0\n    point 16 16\n    point 0 16\nend\n"
           "room r width=64 height=64 speed=30 physics=1 gravity_y=10 pixels_to_metres=0.1\n"
           "    instance o_floor x=0 y=48\n    instance o_box x=20 y=0\nend\n";
}

class ProfilePhaseTest : public ::testing::TestWithParam<PhaseGame> {};

TEST_P(ProfilePhaseTest, TheDumpListsThePhasesTheFramesWentThrough)
{
    RecordedGame_Register();
    const std::string frame = RecordedGame_WriteFrame();
    GameRun run;
    run.WriteGame(GetParam().describe(frame).c_str());
    const std::string dump = run.Folder() + "/p.txt";
    run.Start({"-profiledump", dump, "0"});
    ASSERT_EQ(run.Frames(5), 5);
    run.Finish();
    unlink(frame.c_str());

    const std::vector<Row> rows = TableRows(ReadLines(dump));
    for (const char* phase : GetParam().phases) {
        const Row* row = FindRow(rows, std::string("[") + phase + "]");
        ASSERT_NE(row, nullptr) << phase;
        EXPECT_GT(row->callsPerFrame, 0.0) << phase;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Games, ProfilePhaseTest,
    ::testing::Values(PhaseGame{"sprites",
                                CollidingSprites,
                                {"HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision",
                                 "DrawRoom", "DrawTheRoom", "SpriteDraw", "SpriteDrawSimple"}},
                      PhaseGame{"physics", FallingBox, {"PhysicsWorldUpdate", "DrawTheRoom", "SpriteDrawSimple"}}),
    [](const ::testing::TestParamInfo<PhaseGame>& info) { return std::string(info.param.label); });

}  // namespace

}  // namespace profile_dump_test
