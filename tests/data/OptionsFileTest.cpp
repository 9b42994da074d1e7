// The options file beside the game file: found and read while the game file
// is read, its "DEFAULT" keys, the platform's sections handed on, and the file
// a chained game keeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/GameDataBlock.h"
#include "data/DataServices.h"
#include "data/GameDataFile.h"
#include "data/Options.h"
#include "io/IniFile.h"
#include "vm/RunnerState.h"

namespace {

namespace fs = std::filesystem;

// The hooks in g_DataServices are plain function pointers without a context, so what they see is
// kept in these file-level variables, which SetUp resets.
int s_windowsReads = 0;
int s_debugOn = 0;
int s_traceSets = 0;
bool s_trace = false;
std::string s_windowsMargin;

// The empty default makes a missing key differ from the "3", "1" and "2" the tests write.
void CountWindows(const IniFile* file)
{
    ++s_windowsReads;
    s_windowsMargin = IniFile_ReadString(file, "Windows", "SleepMargin", "");
}
void CountDebug()
{
    ++s_debugOn;
}
// Calls are counted apart from the value, so a reported "off" can be told from no report.
void SetTrace(bool on)
{
    ++s_traceSets;
    s_trace = on;
}

// Gives each test a folder of its own and hooks that record their calls. The loader's globals are
// process-wide, so TearDown puts them back for the next test.
class OptionsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        m_dir = fs::temp_directory_path() / ("options_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        g_DataServices.readWindowsOptions = CountWindows;
        g_DataServices.debugFromOptions = CountDebug;
        g_DataServices.traceFromOptions = SetTrace;
        s_windowsReads = s_debugOn = s_traceSets = 0;
        s_trace = false;
        s_windowsMargin.clear();
    }
    void TearDown() override
    {
        FreeGameData();
        Options_FreeIni();
        g_DataServices = DataServices();
        OrientationLocks = OrientationLockValues();
        ChainedGame = false;
        GameData_ClearFailure();
        fs::remove_all(m_dir);
    }

    // The temporary stream closes at the end of its statement, so the file is complete before a
    // load opens it.
    std::string Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(OptionsFileTest, DefaultSectionKeysAndThePlatformSections)
{
    struct Case {
        const char* ini;
        bool landscape;
        bool portraitFlipped;
        int debugOn;
        int traceSets;
        bool trace;
    };
    // In the second case 0 reads as false and 7 as true. In the third, "true" is not the word
    // "True" and has no leading digits, so it reads as 0. Debug=0 calls no hook, while Trace=0
    // calls its hook with false.
    const Case cases[] = {
        {"[DEFAULT]\nOrientLandscape=False\nOrientPortraitFlipped=True\n", false, true, 0, 0, false},
        {"[DEFAULT]\nOrientLandscape=0\nOrientPortraitFlipped=7\nDebug=1\nTrace=1\n", false, true, 1, 1, true},
        // Anything but the two words is its leading integer; case counts.
        {"[DEFAULT]\nOrientLandscape=true\nOrientPortraitFlipped=no\nDebug=0\nTrace=0\n", false, false, 0, 1, false},
        // Without the section nothing changes.
        {"[Default]\nOrientLandscape=False\nDebug=1\n", true, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Each round runs SetUp and TearDown itself, so the orientation locks and counters start
        // from their defaults. The framework's own TearDown then runs on a folder already removed,
        // which remove_all accepts.
        SetUp();
        // The load succeeds on text that is no game file, so RunnerLoadGame does not parse the
        // contents here.
        const std::string game = Write(m_dir / "data.win", "not read here");
        Write(m_dir / "options.ini", std::string("[Windows]\nSleepMargin=3\n") + c.ini);
        ASSERT_TRUE(RunnerLoadGame(game.c_str())) << c.ini;
        EXPECT_EQ(s_windowsReads, 1) << c.ini;
        EXPECT_EQ(s_windowsMargin, "3");
        EXPECT_EQ(OrientationLocks.landscape, c.landscape) << c.ini;
        EXPECT_EQ(OrientationLocks.portraitFlipped, c.portraitFlipped) << c.ini;
        EXPECT_TRUE(OrientationLocks.portrait);
        EXPECT_EQ(s_debugOn, c.debugOn) << c.ini;
        EXPECT_EQ(s_traceSets, c.traceSets) << c.ini;
        EXPECT_EQ(s_trace, c.trace) << c.ini;
        TearDown();
    }
}

TEST_F(OptionsFileTest, NoOptionsFileReadsNothing)
{
    const std::string game = Write(m_dir / "data.win", "x");
    ASSERT_TRUE(RunnerLoadGame(game.c_str()));
    EXPECT_EQ(OptionsIniFile, nullptr);
    EXPECT_EQ(s_windowsReads, 0);
    // A folder named options.ini is no options file.
    fs::create_directories(m_dir / "options.ini");
    // The second load runs without freeing the first and must still leave the pointer null.
    ASSERT_TRUE(RunnerLoadGame(game.c_str()));
    EXPECT_EQ(OptionsIniFile, nullptr);
}

TEST_F(OptionsFileTest, AChainedGameKeepsTheFirstFileAndOtherPassesDropIt)
{
    const std::string first = Write(m_dir / "a" / "data.win", "x");
    Write(m_dir / "a" / "options.ini", "[Windows]\nSleepMargin=1\n");
    const std::string second = Write(m_dir / "b" / "data.win", "x");
    Write(m_dir / "b" / "options.ini", "[Windows]\nSleepMargin=2\n");
    const std::string bare = Write(m_dir / "c" / "data.win", "x");

    ASSERT_TRUE(RunnerLoadGame(first.c_str()));
    EXPECT_EQ(s_windowsMargin, "1");
    // While this is set, neither the options file of b nor the lack of one in c may displace the
    // first file's margin, 1.
    ChainedGame = true;
    ASSERT_TRUE(RunnerLoadGame(second.c_str()));
    EXPECT_EQ(s_windowsMargin, "1");
    ASSERT_TRUE(RunnerLoadGame(bare.c_str()));
    EXPECT_EQ(s_windowsMargin, "1");

    // With the flag off the same file b is now read, giving 2.
    ChainedGame = false;
    ASSERT_TRUE(RunnerLoadGame(second.c_str()));
    EXPECT_EQ(s_windowsMargin, "2");
    // Cleared so that the final 0 speaks for the last load alone, whose folder holds no options
    // file.
    s_windowsReads = 0;
    ASSERT_TRUE(RunnerLoadGame(bare.c_str()));
    EXPECT_EQ(OptionsIniFile, nullptr);
    EXPECT_EQ(s_windowsReads, 0);
}

}  // namespace
