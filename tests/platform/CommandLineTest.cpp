// The command line: words and quoting, the options and their values, the
// parameter list, and the "Windows" section of the options file.
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "io/IniFile.h"
#include "platform/ProcessEntry.h"
#include "platform/TimingWait.h"
#include "vm/Code.h"
#include "vm/GameOptions.h"
#include "vm/VMInterpreter.h"
#include "vm/RunnerState.h"

namespace {

namespace fs = std::filesystem;

// The parser leaves its results in process-wide variables, so a test would hand its switches to
// the next one without the clean-up here.
class CommandLineTest : public testing::Test {
protected:
    void TearDown() override
    {
        CommandLine_Free();
        Process_Shutdown();
        GameOptions = GameOptionValues();
        DebugOverlayFlags = 0;
        Code_OldExecution = false;
        // The release log may be a file in m_dir, so the console lets go of it before the folder
        // is removed.
        Console_SetReleaseLog(nullptr);
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    // Copies the list into strings so that whole lists can be compared by content. It stays below
    // the count because an index outside the list gives null, from which no std::string may be
    // built.
    static std::vector<std::string> Parameters()
    {
        std::vector<std::string> words;
        for (int i = 0; i < CommandLine_ParameterCount(); ++i)
            words.emplace_back(CommandLine_Parameter(i));
        return words;
    }

    // Keeps a null path apart from an empty one in comparisons, and avoids building a std::string
    // from null.
    static std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

    // A file in a fresh folder holding text.
    std::string WriteFile(const char* name, const std::string& text)
    {
        // The first call makes the folder and later calls in the same test reuse it. mkdtemp
        // writes the final name over the X's in place, so it needs a writable buffer and m_dir is
        // taken from it afterwards.
        if (m_dir.empty()) {
            std::string pattern = (fs::temp_directory_path() / "cmdline-test-XXXXXX").string();
            EXPECT_NE(mkdtemp(pattern.data()), nullptr);
            m_dir = pattern;
        }
        const std::string path = (m_dir / name).string();
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Empty until WriteFile is first called, which tells TearDown whether there is a folder to
    // remove.
    fs::path m_dir;
};

TEST_F(CommandLineTest, WordsSplitAtBlanksOutsideQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Quotes switch blanks on and off inside a word and are dropped, so pre"fix mid"post is one
    // word, and an empty pair still makes a word. Control characters separate like blanks, but the
    // UTF-8 bytes above 0x7F do not, although they are negative in a signed char. The literal with
    // \x1f is split because the b after it would be read as another hex digit.
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  \t lead and trail \t ", {"lead", "and", "trail"}},
        {"\"two words\" x", {"two words", "x"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"\"\" after", {"", "after"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"a\x01\x1f"
         "b",
         {"a", "b"}},
        {"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        CommandLine_Parse(c.text);
        EXPECT_EQ(Parameters(), c.words) << "text: " << c.text;
    }
}

TEST_F(CommandLineTest, NextWordReportsPositionAndWord)
{
    const char* text = " -game \"my dir/data.win\" tail";
    int position = CommandLine_NextWord(0, text);
    EXPECT_STREQ(CommandLine_Word(), "-game");
    // The word fills indices 1 to 5, so the position is the blank just behind it. Passing it back
    // in continues the scan from there.
    EXPECT_EQ(position, 6);
    position = CommandLine_NextWord(position, text);
    EXPECT_STREQ(CommandLine_Word(), "my dir/data.win");
    position = CommandLine_NextWord(position, text);
    EXPECT_STREQ(CommandLine_Word(), "tail");
    EXPECT_EQ(text[position], '\0');
    // Nothing but the end: an empty word that is not listed.
    EXPECT_EQ(CommandLine_NextWord(position, text), position);
    EXPECT_STREQ(CommandLine_Word(), "");
    // No parse ran here: NextWord itself adds the words it finds to the list.
    EXPECT_EQ(CommandLine_ParameterCount(), 3);
}

TEST_F(CommandLineTest, LongWordsStayWhole)
{
    // Far longer than a usual fixed buffer. The word must survive both as the option's value and
    // in the list, and the scan must still find the word after it.
    const std::string longWord(10000, 'x');
    CommandLine_Parse(("-game " + longWord + " next").c_str());
    EXPECT_EQ(Text(GameFilePath), longWord);
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", longWord, "next"}));
}

TEST_F(CommandLineTest, QuotedGameAndExitFiles)
{
    CommandLine_Parse("-game \"C:/my games/data.win\" -exit back.win");
    EXPECT_EQ(Text(GameFilePath), "C:/my games/data.win");
    EXPECT_EQ(Text(ExitFilePath), "back.win");
    // The list holds options and their values alike, with the quotes already removed.
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", "C:/my games/data.win", "-exit", "back.win"}));
}

TEST_F(CommandLineTest, GameReplacesTheDefaultAndTheLastGameWins)
{
    CommandLine_Parse("-game first.win");
    ASSERT_EQ(Text(GameFilePath), "first.win");
    CommandLine_Parse("-game second.win -game third.win");
    EXPECT_EQ(Text(GameFilePath), "third.win");
}

// Words the system separated are read as they stand: quotes in a name are
// part of the name and cannot start further options.
TEST_F(CommandLineTest, SeparatedWordsKeepQuotesAndBlanks)
{
    // Joined into one text and split again, the third word's quotes would close early and turn
    // -debug and -exit into options. ParseWords must take it whole as the value of -game.
    const char* words[] = {"/opt/game/runner", "-game", "a\" -debug -exit \"b", "-noaudio"};
    CommandLine_ParseWords(4, words);
    EXPECT_EQ(Text(GameFilePath), "a\" -debug -exit \"b");
    EXPECT_EQ(ExitFilePath, nullptr);
    EXPECT_FALSE(CommandLine.debug);
    EXPECT_TRUE(CommandLine.audioOff);
    // The program's own path, the first word, is listed like the others.
    EXPECT_EQ(Parameters(), (std::vector<std::string>(words, words + 4)));
}

TEST_F(CommandLineTest, ValueAtTheEndIsEmpty)
{
    // "-game" with nothing after it names no file: the start-up refuses it.
    CommandLine_Parse("-noaudio -game");
    // The path is null both when -game is absent and when it lacks a value, so gameWithoutFile
    // tells the two apart. An empty quoted value counts as missing too, and a later parse with a
    // real name clears the flag.
    EXPECT_EQ(GameFilePath, nullptr);
    EXPECT_TRUE(CommandLine.gameWithoutFile);
    EXPECT_TRUE(CommandLine.audioOff);
    CommandLine_Parse("-game \"\"");
    EXPECT_EQ(GameFilePath, nullptr);
    EXPECT_TRUE(CommandLine.gameWithoutFile);
    CommandLine_Parse("-game g.win");
    EXPECT_EQ(Text(GameFilePath), "g.win");
    EXPECT_FALSE(CommandLine.gameWithoutFile);
    CommandLine_Parse("-profiledump dump.txt");
    EXPECT_EQ(Text(CommandLine.profileDumpFile), "dump.txt");
    // The interval is the option's second value; with nothing after the file name it is 0.
    EXPECT_EQ(CommandLine.profileDumpInterval, 0);
}

TEST_F(CommandLineTest, DebugSwitchesTheOverlayOnWhateverTheOrder)
{
    CommandLine_Parse("-debug -audiodebug");
    EXPECT_TRUE(CommandLine.debug);
    // The flags combine: 0x2 comes from -debug, as the second parse shows, and 0x10 is added by
    // -audiodebug. That second parse also ends without the 0x10 of the first.
    EXPECT_EQ(DebugOverlayFlags, 0x12);

    // After the game file, as after the default one found beside the
    // program.
    CommandLine_Parse("-game data.win -debug");
    EXPECT_TRUE(CommandLine.debug);
    EXPECT_EQ(DebugOverlayFlags, 0x2);
}

TEST_F(CommandLineTest, SwitchesSetByTheirOptions)
{
    // One long line checks that an option takes exactly its own values. If -dir or -record took
    // one word too few or too many, the options behind it would be misread. The pieces are joined
    // by the compiler, so the blank that ends each piece keeps its last word apart from the next.
    CommandLine_Parse("-trace -vmtrace -ext -noerrors -oldexec -noaudio -inawindow -steam -networkdebug "
                      "-headless -nodirectinput -multivb -novb -manualvsync -software -intel -vanillaGFX "
                      "-compresstextures -dir here -nbdebugpath side.nbdebug -record input.rec "
                      "-profiledump prof.txt 5");
    EXPECT_TRUE(VM_TraceScripts);
    EXPECT_TRUE(VM_TraceCode);
    EXPECT_TRUE(CommandLine.externalCallsDisabled);
    // This option works the other way round: giving it turns a setting off that is on by default.
    EXPECT_FALSE(GameOptions.ShowErrorDialog);
    EXPECT_TRUE(Code_OldExecution);
    EXPECT_TRUE(CommandLine.audioOff);
    EXPECT_TRUE(CommandLine.windowed);
    EXPECT_TRUE(CommandLine.serviceRestricted);
    EXPECT_TRUE(CommandLine.networkDebug);
    EXPECT_TRUE(Headless);
    EXPECT_TRUE(CommandLine.noDirectInput);
    EXPECT_TRUE(CommandLine.multiVb && CommandLine.noVb && CommandLine.manualVsync);
    EXPECT_EQ(Text(CommandLine.folder), "here");
    EXPECT_EQ(Text(CommandLine.debugInfoPath), "side.nbdebug");
    EXPECT_TRUE(CommandLine.record);
    EXPECT_FALSE(CommandLine.playback);
    EXPECT_EQ(Text(CommandLine.inputFile), "input.rec");
    EXPECT_EQ(Text(CommandLine.profileDumpFile), "prof.txt");
    EXPECT_EQ(CommandLine.profileDumpInterval, 5);
}

// The switches last for the process: its end puts every one back, so the
// program started again in the same process begins as a fresh one does.
TEST_F(CommandLineTest, TheProcessEndPutsEverySwitchBack)
{
    CommandLine_Parse("-trace -vmtrace -noerrors -steam -networkdebug -headless -nodirectinput -multivb "
                      "-novb -manualvsync -sleepmargin 3 -profiledump prof.txt 5");
    // Makes sure the parse took effect; otherwise the checks after CommandLine_Free could pass
    // without proving anything.
    ASSERT_TRUE(Headless);
    CommandLine_Free();
    EXPECT_FALSE(Headless);
    EXPECT_FALSE(VM_TraceScripts);
    EXPECT_FALSE(VM_TraceCode);
    EXPECT_TRUE(GameOptions.ShowErrorDialog);
    EXPECT_FALSE(CommandLine.serviceRestricted || CommandLine.networkDebug || CommandLine.noDirectInput);
    EXPECT_FALSE(CommandLine.multiVb || CommandLine.noVb || CommandLine.manualVsync);
    EXPECT_EQ(CommandLine.profileDumpInterval, 0);
    EXPECT_EQ(SleepMargin, kDefaultSleepMargin);
    // The margin and this flag must go back together. The flag keeps the options file from
    // replacing a margin given on the command line, so a leftover one would block the file's value
    // at the next start.
    EXPECT_FALSE(SleepMarginFromCommandLine);
}

// Each parse starts the per-pass switches afresh; the others stay.
TEST_F(CommandLineTest, EachParseResetsThePassSwitches)
{
    CommandLine_Parse("-ext -oldexec -noaudio -inawindow -playback in.rec -headless -trace");
    ASSERT_TRUE(CommandLine.playback);
    // A text without options, so a switch that is off afterwards was cleared by the parse itself.
    // Headless and the script trace last until CommandLine_Free.
    CommandLine_Parse("plain");
    EXPECT_FALSE(CommandLine.externalCallsDisabled);
    EXPECT_FALSE(Code_OldExecution);
    EXPECT_FALSE(CommandLine.audioOff);
    EXPECT_FALSE(CommandLine.windowed);
    EXPECT_FALSE(CommandLine.playback);
    EXPECT_TRUE(Headless);
    EXPECT_TRUE(VM_TraceScripts);
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"plain"}));

    // A null text resets the switches and keeps the list.
    CommandLine_Parse("-noaudio x");
    // The -noaudio of the parse before is gone while its words remain, so the reset of the
    // switches and that of the list are separate steps.
    CommandLine_Parse(nullptr);
    EXPECT_FALSE(CommandLine.audioOff);
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"-noaudio", "x"}));
}

TEST_F(CommandLineTest, OptionsCompareWholeAndWithCase)
{
    CommandLine_Parse("-SLEEPMARGIN 3 -sleepmarginx 4 -Headless -noaudio2");
    // Still the default, as neither near match was taken for the option. The unknown words are not
    // errors: all six, with the two numbers, end up in the parameter list.
    EXPECT_EQ(SleepMargin, 10);
    EXPECT_FALSE(SleepMarginFromCommandLine);
    EXPECT_FALSE(Headless);
    EXPECT_FALSE(CommandLine.audioOff);
    EXPECT_EQ(CommandLine_ParameterCount(), 6);
}

TEST_F(CommandLineTest, SleepMarginNumbers)
{
    struct Case {
        const char* value;
        int margin;
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit, so " 7ms" gives 7 and a text without digits gives 0. Numbers too large for an int
    // stop at its limits. The lowest one is written as a subtraction because 2147483648 does not
    // fit an int.
    const Case cases[] = {
        {"12", 12},
        {"\" 7ms\"", 7},
        {"-3", -3},
        {"+4", 4},
        {"abc", 0},
        {"\"\"", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        CommandLine_Parse((std::string("-sleepmargin ") + c.value).c_str());
        EXPECT_EQ(SleepMargin, c.margin) << c.value;
        // Set even where the value reads as 0, so "abc" still counts as a margin given by the
        // user.
        EXPECT_TRUE(SleepMarginFromCommandLine);
    }
}

TEST_F(CommandLineTest, LaunchUrls)
{
    struct Case {
        const char* word;
        const char* url;
    };
    // The slashes after the scheme are optional, and one closing slash is dropped: a/b// becomes
    // a/b/. With nothing left the result is an empty text, not null, which Text would show as
    // <null>.
    const Case cases[] = {
        {"vtplayer://abc/", "abc"}, {"vtplayer:abc", "abc"}, {"vtplayer://a/b//", "a/b/"},
        {"vtplayer:", ""},          {"vtplayer:///", ""},
    };
    for (const Case& c : cases) {
        CommandLine_Parse(c.word);
        EXPECT_EQ(Text(CommandLine.launchUrl), c.url) << c.word;
    }
}

TEST_F(CommandLineTest, ParameterListStopsAtAHundredWordsButOptionsStillCount)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "w" + std::to_string(i) + " ";
    // This is word 151, far past the end of the list, and must still take effect. The list keeps
    // the first 100 words, w0 to w99, and an index on either side of it gives null.
    text += "-noaudio";
    CommandLine_Parse(text.c_str());
    EXPECT_EQ(CommandLine_ParameterCount(), 100);
    EXPECT_STREQ(CommandLine_Parameter(99), "w99");
    EXPECT_EQ(CommandLine_Parameter(100), nullptr);
    EXPECT_EQ(CommandLine_Parameter(-1), nullptr);
    EXPECT_TRUE(CommandLine.audioOff);
}

TEST_F(CommandLineTest, OutputOptionSendsTheReleaseConsoleToTheFile)
{
    const std::string log = WriteFile("release.log", "");
    CommandLine_Parse(("-output \"" + log + "\"").c_str());
    // Keeps whatever the console also prints out of the test's own output; the captured text is
    // thrown away.
    testing::internal::CaptureStdout();
    ReleaseConsole->Output("line %d\n", 1);
    testing::internal::GetCapturedStdout();
    // The log has not been closed yet, so the line is found here only if Output has already passed
    // it on to the file.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "line 1\n");
}

TEST_F(CommandLineTest, WindowsOptionsFromTheOptionsFile)
{
    struct Case {
        const char* commandLine;
        const char* file;
        int margin;
        int vertexBufferMethod;
        bool alternateSync;
    };
    // The file's margin is held at 0 or above, so -4 becomes 0, while the command line accepts
    // negative ones. A vertex buffer method of 3 is refused and leaves 0. The command line wins
    // over the file: -sleepmargin 0 beats 5, -novb and -multivb block VertexBufferMethod, and
    // -manualvsync blocks AlternateSyncMethod. Keys outside the section or behind a semicolon do
    // not count.
    const Case cases[] = {
        {"", "[Windows]\nSleepMargin=5\nVertexBufferMethod=2\nAlternateSyncMethod=1\n", 5, 2, true},
        {"", "[Windows]\r\n  SleepMargin = 7 \r\n", 7, 0, false},
        // Names compare with their case.
        {"", "[windows]\nSleepMargin=5\n[Windows]\nsleepmargin=6\n", 10, 0, false},
        {"", "[Windows]\nSleepMargin=-4\n", 0, 0, false},
        {"", "[Windows]\nVertexBufferMethod=3\n", 10, 0, false},
        {"", "[Other]\nSleepMargin=5\n[Windows]\n;SleepMargin=6\n", 10, 0, false},
        {"", "SleepMargin=5\n[Windows]\n", 10, 0, false},
        {"-sleepmargin 0", "[Windows]\nSleepMargin=5\n", 0, 0, false},
        {"-novb -manualvsync", "[Windows]\nVertexBufferMethod=1\nAlternateSyncMethod=1\n", 10, 0, false},
        {"-multivb", "[Windows]\nVertexBufferMethod=1\n", 10, 0, false},
    };
    for (const Case& c : cases) {
        // The rows run without a TearDown between them, and a missing key leaves its setting
        // alone. Without this reset the 5 of the first row would still be there in rows that
        // expect 10. The command line is parsed before the file is read because its switches
        // decide what the file may set.
        SleepMargin = 10;
        SleepMarginFromCommandLine = false;
        CommandLine = CommandLineSwitches();
        CommandLine_Parse(c.commandLine);
        // As the game's loader reads "options.ini": its text, by full path.
        IniFile* file = IniFile_InitEmpty();
        IniFile_SetText(file, c.file);
        ReadWindowsOptions(file);
        IniFile_Free(file);
        EXPECT_EQ(SleepMargin, c.margin) << c.commandLine << " | " << c.file;
        EXPECT_EQ(CommandLine.vertexBufferMethod, c.vertexBufferMethod) << c.file;
        EXPECT_EQ(CommandLine.alternateSyncMethod, c.alternateSync) << c.file;
    }
}

TEST_F(CommandLineTest, MissingOptionsFileChangesNothing)
{
    // Both ways of having no file are covered: no object at all, and whatever IniFile_Open gives
    // for a path that does not exist. That result goes through ReadWindowsOptions and IniFile_Free
    // unchecked, so both must cope with it.
    ReadWindowsOptions(nullptr);
    IniFile* missing = IniFile_Open("/nonexistent/options.ini", true);
    ReadWindowsOptions(missing);
    IniFile_Free(missing);
    EXPECT_EQ(SleepMargin, 10);
}

}  // namespace
