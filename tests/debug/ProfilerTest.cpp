// The profiler's call tree and its dump, on a clock the test sets.
#include "vm/Profiler.h"
#include "debug/ProfilerDump.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/Timing.h"

namespace {

namespace fs = std::filesystem;

int64_t s_now = 0;
int64_t s_readStep = 0;

int64_t ReadClock()
{
    s_now += s_readStep;
    return s_now;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "profiler-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_dump = m_dir + "/p.txt";
        s_now = 0;
        s_readStep = 0;
        Timing_SetSource(ReadClock);
    }
    void TearDown() override
    {
        Profiler.Free();
        BuiltinFunction_FreeAll();
        Timing_SetSource(nullptr);
        fs::remove_all(m_dir);
    }
    std::vector<std::string> DumpLines() const
    {
        std::ifstream in(m_dump);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string m_dir;
    std::string m_dump;
};

std::string Row(const char* name, double perFrame, double perCall, double callsPerFrame)
{
    char line[256];
    snprintf(line, sizeof line, "%-50s %-12.3f %-12.3f %.3f", name, perFrame, perCall, callsPerFrame);
    return line;
}

std::string Total(const char* label, const char* value)
{
    char line[256];
    snprintf(line, sizeof line, "%-30s %s", label, value);
    return line;
}

// One frame: a built-in called under the step phase and again under a code
// entry's run, timed to the microsecond.
void ProfileOneFrame()
{
    s_now = 1000;
    Profiler.BeginFrame();
    ASSERT_TRUE(ProfilingActive);
    Profiler.Push(PROFILE_PHASE, PHASE_HANDLE_STEP);
    Profiler.Push(PROFILE_BUILTIN, 0);
    s_now = 1300;
    Profiler.Pop();
    s_now = 1500;
    Profiler.Pop();
    Profiler.Push(PROFILE_CODE, 2);
    Profiler.Push(PROFILE_BUILTIN, 0);
    s_now = 1600;
    Profiler.Pop();
    s_now = 1700;
    Profiler.Pop();
    // Nothing is open: this records nothing.
    Profiler.Pop();
    s_now = 2000;
    Profiler.EndFrame();
}

TEST_F(ProfilerTest, ABuiltinUnderTwoParentsIsTwoNodesAndOneDumpLine)
{
    BuiltinFunction_Register("tick_once", nullptr, 0, 0);
    ProfilerDump_Init(m_dump.c_str(), 0, "/games/data.win");
    ASSERT_TRUE(Profiler.DumpMode());
    ProfileOneFrame();

    const std::vector<CProfiler::Node>& nodes = Profiler.Nodes();
    ASSERT_EQ(nodes.size(), 5u);
    int builtinNodes = 0;
    for (const CProfiler::Node& node : nodes) {
        if (node.key == 0 && node.calls == 1)
            ++builtinNodes;
    }
    EXPECT_EQ(builtinNodes, 2);
    EXPECT_EQ(nodes[0].firstChild, 1);
    EXPECT_EQ(nodes[1].nextSibling, 3);

    ProfilerDump_Write();
    const std::vector<std::string> expected = {
        "/games/data.win (Linux)",
        Total("Frame Count:", "1"),
        Total("Frame total ms:", "1"),
        Total("Average frame time(ms):", "1.00"),
        Total("Average step time(ms):", "0.00"),
        "",
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME",
        Row("[HandleStep]", 0.5, 0.5, 1.0),
        Row("tick_once", 0.4, 0.2, 2.0),
        // No code entry 2 exists here.
        Row("<?>", 0.2, 0.2, 1.0),
    };
    EXPECT_EQ(DumpLines(), expected);
}

TEST_F(ProfilerTest, ACodeEntryIsNamedWhateverCountOfCodeObjectsThereIs)
{
    // Two code objects, of entries 2 and 9: indexes pass the count of
    // objects, as a game's events leave entries without objects.
    CCode second(2, "ev_second", nullptr, 0, 0, 0, 0);
    CCode ninth(9, "ev_ninth", nullptr, 0, 0, 0, 0);
    ProfilerDump_Init(m_dump.c_str(), 0, "/games/data.win");
    s_now = 1000;
    Profiler.BeginFrame();
    for (int32_t entry : {9, 2, 5}) {
        Profiler.Push(PROFILE_CODE, entry);
        s_now += 100 * entry;
        Profiler.Pop();
    }
    Profiler.EndFrame();
    ProfilerDump_Write();
    const std::vector<std::string> lines = DumpLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[7], Row("ev_ninth", 0.9, 0.9, 1.0));
    // No code object of entry 5 exists here.
    EXPECT_EQ(lines[8], Row("<?>", 0.5, 0.5, 1.0));
    EXPECT_EQ(lines[9], Row("ev_second", 0.2, 0.2, 1.0));
}

TEST_F(ProfilerTest, MarksLeaveOutThePushCostAndWrapAt32Bits)
{
    ProfilerDump_Init(m_dump.c_str(), 0, "g");
    // Every clock read moves time on by 10: a push costs 10.
    s_readStep = 10;
    Profiler.BeginFrame();
    Profiler.Push(PROFILE_PHASE, PHASE_HANDLE_ALARM);
    Profiler.Push(PROFILE_PHASE, PHASE_HANDLE_MOUSE);
    Profiler.Pop();
    Profiler.Pop();
    s_readStep = 0;
    Profiler.Push(PROFILE_PHASE, PHASE_HANDLE_OTHER);
    s_now += (int64_t(1) << 32) + 5;
    Profiler.Pop();
    Profiler.EndFrame();
    const std::vector<CProfiler::Node>& nodes = Profiler.Nodes();
    ASSERT_EQ(nodes.size(), 4u);
    // The outer mark holds the inner one and one clock read, not the inner
    // push.
    EXPECT_EQ(nodes[1].totalTime, 30u);
    EXPECT_EQ(nodes[2].totalTime, 10u);
    EXPECT_EQ(nodes[3].totalTime, 5u);
}

// Marks are pushed and popped by hand, so a fatal error's unwind leaves its
// frames' marks open; the run boundary's guard closes them with their time,
// and the marks after it are filed where they belong.
TEST_F(ProfilerTest, TheRunBoundaryClosesTheMarksAnUnwindLeftOpen)
{
    ProfilerDump_Init(m_dump.c_str(), 0, "g");
    s_now = 1000;
    Profiler.BeginFrame();
    Profiler.Push(PROFILE_PHASE, PHASE_HANDLE_STEP);
    struct Unwind {};
    try {
        const ProfilerDepth keepMarks;
        Profiler.Push(PROFILE_CODE, 2);
        Profiler.Push(PROFILE_BUILTIN, 0);
        s_now = 1400;
        throw Unwind{};
    } catch (const Unwind&) {
    }
    EXPECT_EQ(Profiler.Depth(), 1);
    Profiler.Push(PROFILE_BUILTIN, 0);
    s_now = 1500;
    Profiler.Pop();
    Profiler.Pop();
    Profiler.EndFrame();
    // The root, the step, the code entry and the built-in under it, and the
    // later built-in beside the code entry under the step.
    const std::vector<CProfiler::Node>& nodes = Profiler.Nodes();
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[1].firstChild, 2);
    EXPECT_EQ(nodes[2].nextSibling, 4);
    struct Expected {
        uint64_t calls;
        uint64_t totalTime;
    } expected[] = {{1, 500}, {1, 400}, {1, 400}, {1, 100}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(nodes[i + 1].calls, expected[i].calls) << i + 1;
        EXPECT_EQ(nodes[i + 1].totalTime, expected[i].totalTime) << i + 1;
    }
}

TEST_F(ProfilerTest, DumpsPeriodicallyWhenTheIntervalHasPassed)
{
    ProfilerDump_Init(m_dump.c_str(), 1, "g");
    const int64_t frameStarts[] = {1000, 600000, 1100000};
    for (int64_t start : frameStarts) {
        s_now = start;
        Profiler.BeginFrame();
        s_now = start + 1000;
        if (Profiler.EndFrame())
            ProfilerDump_Write();
    }
    // The first frame's end starts the interval; the third ends more than a
    // second after it.
    const std::vector<std::string> lines = DumpLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], Total("Frame Count:", "3"));
    fs::remove(m_dump);
    s_now = 1200000;
    Profiler.BeginFrame();
    s_now = 1201000;
    EXPECT_FALSE(Profiler.EndFrame());
    EXPECT_FALSE(fs::exists(m_dump));
}

TEST_F(ProfilerTest, ADumpThatCannotOpenIsSkippedAndNothingRunsWithoutAFile)
{
    std::ofstream(m_dir + "/file") << "x";
    m_dump = m_dir + "/file/p.txt";
    ProfilerDump_Init(m_dump.c_str(), 0, "g");
    ProfileOneFrame();
    ProfilerDump_Write();
    EXPECT_FALSE(fs::exists(m_dump));

    // Without a dump file nothing enables the profiler: no frame is timed.
    Profiler.Free();
    ProfilerDump_Init(nullptr, 0, "g");
    EXPECT_FALSE(Profiler.DumpMode());
    Profiler.BeginFrame();
    EXPECT_FALSE(ProfilingActive);
    Profiler.EndFrame();
    EXPECT_EQ(Profiler.FrameCount(), 0);
}

}  // namespace
