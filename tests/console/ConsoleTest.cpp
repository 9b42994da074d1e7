// The consoles: what reaches standard output and the log files, for each
// stream, runtime version and log setting.
#include "console/Console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The log names and the runtime version are global, so they are reset both before and after each
// test. Each test also gets a folder of its own, since the logs append and would otherwise mix.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "console-test-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so it needs the string's own writable
        // buffer, and the folder name is valid only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_releaseLog = (m_dir / "release.log").string();
        m_debugLog = (m_dir / "debug.log").string();
        ResetSettings();
    }

    void TearDown() override
    {
        ResetSettings();
        fs::remove_all(m_dir);
    }

    static void ResetSettings()
    {
        // A null name turns the log off.
        Console_SetReleaseLog(nullptr);
        Console_SetDebugLog(nullptr);
        g_IsVersion2Runtime = false;
    }

    // The file's bytes, or a marker when it does not exist.
    static std::string ReadFile(const std::string& path)
    {
        // This keeps a log that was never opened apart from one that was opened and left empty.
        if (!fs::exists(path))
            return "<no file>";
        // Binary mode keeps CR and LF as they are on disk, which the line end tests depend on.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_dir;
    std::string m_releaseLog;
    std::string m_debugLog;
};

TEST_F(ConsoleTest, NullFormatWritesNothingAnywhere)
{
    // Both logs are on, so the test also proves that a null format does not even create the files.
    Console_SetReleaseLog(m_releaseLog.c_str());
    Console_SetDebugLog(m_debugLog.c_str());
    // The volatile pointer is loaded at run time, so the compiler cannot treat the format as a
    // known null.
    const char* volatile nullFormat = nullptr;
    for (bool version2 : {false, true}) {
        g_IsVersion2Runtime = version2;
        testing::internal::CaptureStdout();
        ReleaseConsole->Output(nullFormat);
        DebugConsole->Output(nullFormat);
        TraceConsole->Output(nullFormat);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    EXPECT_EQ(ReadFile(m_releaseLog), "<no file>");
    EXPECT_EQ(ReadFile(m_debugLog), "<no file>");
}

// Version-2 standard output folds CR LF and LF CR into one LF; the log file
// and version-1 standard output get the text as it stands.
TEST_F(ConsoleTest, Version2StdoutFoldsLineEndPairs)
{
    struct Case {
        const char* text;
        const char* folded;
    };
    // Pairs are taken from left to right and each character is used once. In LF CR LF the first
    // two make one LF and the last stays, giving two. In CR CR LF the first CR has no LF beside it
    // and stays, and the rest folds. A lone CR at the end is kept.
    const Case cases[] = {
        {"a\r\nb\n\rc", "a\nb\nc"}, {"\n\r\n", "\n\n"}, {"\r\r\n", "\r\n"}, {"x\r", "x\r"}, {"\n", "\n"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the control characters, so a failure message shows which line ends
        // were used.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        fs::remove(m_releaseLog);
        Console_SetReleaseLog(m_releaseLog.c_str());

        g_IsVersion2Runtime = true;
        testing::internal::CaptureStdout();
        ReleaseConsole->Output("%s", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.folded);
        // The log has to be compared here, because the version-1 output below appends the same
        // text to it again.
        EXPECT_EQ(ReadFile(m_releaseLog), c.text);

        g_IsVersion2Runtime = false;
        testing::internal::CaptureStdout();
        ReleaseConsole->Output("%s", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
}

TEST_F(ConsoleTest, LongTextIsCutForTheLogAndVersion2StdoutOnly)
{
    // 5000 characters are well past the 4095 at which the cut comes.
    const std::string text(5000, 'a');
    const std::string cut(4095, 'a');
    Console_SetDebugLog(m_debugLog.c_str());

    testing::internal::CaptureStdout();
    DebugConsole->Output("%s", text.c_str());
    // Version-1 standard output gets all 5000 characters, while the log written by the same call
    // gets 4095.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
    EXPECT_EQ(ReadFile(m_debugLog), cut);

    // Without this the second call would append to the first and the file would hold 8190
    // characters.
    fs::remove(m_debugLog);
    g_IsVersion2Runtime = true;
    testing::internal::CaptureStdout();
    DebugConsole->Output("%s", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), cut);
    EXPECT_EQ(ReadFile(m_debugLog), cut);
}

// Which console writes where, for each combination of the two log options.
TEST_F(ConsoleTest, StreamsReachStdoutAndTheirOwnLogOnly)
{
    enum Which { Release, Debug, Trace };
    struct Case {
        bool releaseLog;
        bool debugLog;
        Which console;
        const char* stdoutText;
        const char* releaseFile;
        const char* debugFile;
    };
    // The trace console is silent until a debug log is set, and then writes to standard output and
    // that log. The release console ignores the debug log, and the debug console ignores the
    // release log.
    const Case cases[] = {
        {false, false, Release, "line\n", "<no file>", "<no file>"},
        {false, false, Debug, "line\n", "<no file>", "<no file>"},
        {false, false, Trace, "", "<no file>", "<no file>"},
        {true, false, Release, "line\n", "line\n", "<no file>"},
        {true, false, Debug, "line\n", "<no file>", "<no file>"},
        {true, false, Trace, "", "<no file>", "<no file>"},
        {false, true, Release, "line\n", "<no file>", "<no file>"},
        {false, true, Debug, "line\n", "<no file>", "line\n"},
        {false, true, Trace, "line\n", "<no file>", "line\n"},
        {true, true, Release, "line\n", "line\n", "<no file>"},
        {true, true, Trace, "line\n", "<no file>", "line\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        fs::remove(m_releaseLog);
        fs::remove(m_debugLog);
        // Null is passed for a log that is off, because the setting from the row before would
        // otherwise still hold.
        Console_SetReleaseLog(c.releaseLog ? m_releaseLog.c_str() : nullptr);
        Console_SetDebugLog(c.debugLog ? m_debugLog.c_str() : nullptr);
        tagIConsole* console = c.console == Release ? ReleaseConsole : c.console == Debug ? DebugConsole : TraceConsole;

        testing::internal::CaptureStdout();
        console->Output("%s\n", "line");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.stdoutText);
        EXPECT_EQ(ReadFile(m_releaseLog), c.releaseFile);
        EXPECT_EQ(ReadFile(m_debugLog), c.debugFile);
    }
}

TEST_F(ConsoleTest, LogAppendsAndWritesPercentSignsLiterally)
{
    {
        // The inner block closes the stream, so the old line is on disk before the console opens
        // the same file.
        std::ofstream existing(m_releaseLog, std::ios::binary);
        existing << "kept\n";
    }
    Console_SetReleaseLog(m_releaseLog.c_str());
    testing::internal::CaptureStdout();
    // The argument holds format codes of its own. They come out unchanged only if the finished
    // text is never used as a format again, which would look for arguments that were not passed.
    ReleaseConsole->Output("%s\n", "100%d done %s");
    ReleaseConsole->Output("%d%%\n", 50);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100%d done %s\n50%\n");
    EXPECT_EQ(ReadFile(m_releaseLog), "kept\n100%d done %s\n50%\n");
}

// The setting keeps its own copy of the name, and the last one set wins.
TEST_F(ConsoleTest, LogNameIsCopiedAndLastSettingWins)
{
    const std::string first = (m_dir / "first.log").string();
    std::string name = first;
    Console_SetReleaseLog(name.c_str());
    // From here a pointer kept from the call above would lead to changed or freed text, so output
    // reaching first.log proves that the name was copied.
    name = (m_dir / "other.log").string();  // the caller's text changes afterwards
    ReleaseConsole->Output("one\n");
    EXPECT_EQ(ReadFile(first), "one\n");
    EXPECT_EQ(ReadFile(name), "<no file>");

    Console_SetReleaseLog(m_releaseLog.c_str());
    ReleaseConsole->Output("two\n");
    // The first file still holds one line, so the new name replaced the old one and was not added
    // to it.
    EXPECT_EQ(ReadFile(first), "one\n");
    EXPECT_EQ(ReadFile(m_releaseLog), "two\n");
}

// A log that cannot be opened is skipped for that call only.
TEST_F(ConsoleTest, UnopenableLogIsSkippedAndRetried)
{
    // The folder is only named here and not created, so opening the log inside it fails at first.
    const fs::path folder = m_dir / "later";
    const std::string log = (folder / "debug.log").string();
    Console_SetDebugLog(log.c_str());

    testing::internal::CaptureStdout();
    DebugConsole->Output("first\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n");
    EXPECT_EQ(ReadFile(log), "<no file>");

    // The log is not set again after this. The next output finds the folder, so the file must be
    // opened anew for each call.
    fs::create_directory(folder);
    testing::internal::CaptureStdout();
    DebugConsole->Output("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "second\n");
    // The line that missed the log is not written later: only the second one is there.
    EXPECT_EQ(ReadFile(log), "second\n");
}

}  // namespace
