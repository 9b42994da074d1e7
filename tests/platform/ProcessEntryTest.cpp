// The process entry's pieces: at-sign moves, the relaunch's command line,
// the game folder, the save-area prefix and absolute paths.
#include "platform/ProcessEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/HostPaths.h"
#include "platform/CommandLine.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"

namespace {

namespace fs = std::filesystem;

// Makes null printable and keeps it distinct from an empty string, a difference the exit file
// tests depend on.
std::string Text(const char* text)
{
    return text != nullptr ? text : "<null>";
}

// Makes a heap copy, so the path and request globals never hold a pointer to a string literal.
char* Own(const char* text)
{
    return VM_StrDup(text);
}

// Runs each test in its own temporary folder with the process state started from a single word,
// "runner".
class ProcessEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "entry-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        const char* words[] = {"runner"};
        Process_Init(1, words);
    }

    void TearDown() override
    {
        Process_Shutdown();
        CommandLine_Free();
        // These globals outlive a test. The relaunch sets several of them, so they go back to
        // their defaults here or the next test would start as a chained or restarting game.
        CommandLine = CommandLineSwitches();
        ChainedGame = false;
        ErrorAborted = false;
        RestartRequested = false;
        // remove_all needs full rights on the folder to list and empty it.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    // Creates or empties the file. The stream makes no folders, so the parent has to exist
    // already.
    void Touch(const fs::path& path, const char* text = "x") { std::ofstream(path, std::ios::binary) << text; }

    // Copies the words, so the result stays valid when a later relaunch replaces them.
    static std::vector<std::string> CommandLineWords()
    {
        std::vector<std::string> words;
        for (int i = 0; i < Process_CommandLineCount(); ++i)
            words.emplace_back(Process_CommandLineWords()[i]);
        return words;
    }

    fs::path m_dir;
};

TEST_F(ProcessEntryTest, AtSignNamesMoveIntoFolders)
{
    const fs::path work = m_dir / "game";
    fs::create_directories(work);
    Touch(work / "a@b@c", "payload");
    Touch(work / "plain");
    Touch(work / "levels@one");

    // Two names move: "a@b@c" becomes a/b/c and "levels@one" becomes levels/one. The name without
    // an at-sign is not counted.
    EXPECT_EQ(ProcessEntry_MoveAtPathFilesIn(work.c_str()), 2);
    EXPECT_TRUE(fs::is_directory(work / "a" / "b"));
    std::ifstream moved(work / "a" / "b" / "c");
    std::string text;
    moved >> text;
    EXPECT_EQ(text, "payload");
    EXPECT_FALSE(fs::exists(work / "a@b@c"));
    EXPECT_TRUE(fs::exists(work / "levels" / "one"));
    EXPECT_TRUE(fs::exists(work / "plain"));
}

// Names that would leave the folder, or that are not plain files a game
// would ship, stay where they are.
TEST_F(ProcessEntryTest, AtSignNamesThatMustStay)
{
    const fs::path work = m_dir / "game";
    fs::create_directories(work);
    const fs::path outside = m_dir / "outside";
    fs::create_directories(outside);
    // Read with each at-sign as a slash, these names climb out of the folder ("..@x" is ../x),
    // start at a root, have an empty part, end without a file name, or contain a part that begins
    // with a dot.
    const char* refused[] = {"..@..@x", "..@x",  "a@..@..@..@x", "@rooted",  "trailing@",
                             "a@@b",    "a@.@b", ".@x",          ".hidden@x"};
    for (const char* name : refused)
        Touch(work / name);
    Touch(work / "readonly@x");
    // Leaves the file without write permission, which is enough for the move to pass it over.
    fs::permissions(work / "readonly@x", fs::perms::owner_read);
    fs::create_directories(work / "folder@x");
    // The link's target is never created, so the link dangles.
    fs::create_symlink(outside / "target", work / "link@x");
    // A link placed where a folder would be made must not be followed.
    fs::create_directory_symlink(outside, work / "evil");
    Touch(work / "evil@escaped");
    // An existing file is never replaced.
    fs::create_directories(work / "keep");
    Touch(work / "keep" / "me", "old");
    Touch(work / "keep@me", "new");

    EXPECT_EQ(ProcessEntry_MoveAtPathFilesIn(work.c_str()), 0);
    for (const char* name : refused)
        EXPECT_TRUE(fs::exists(work / name)) << name;
    EXPECT_TRUE(fs::exists(work / "readonly@x"));
    EXPECT_TRUE(fs::is_directory(work / "folder@x"));
    // Asks about the link itself; exists() would follow it to the missing target and answer false.
    EXPECT_TRUE(fs::is_symlink(work / "link@x"));
    EXPECT_TRUE(fs::exists(work / "evil@escaped"));
    // The checks from here look at the places where a wrongly moved file would have landed:
    // "evil@escaped" in the outside folder, "..@x" one level above the game folder.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(m_dir / "x"));
    EXPECT_FALSE(fs::exists(work / "rooted"));
    std::ifstream kept(work / "keep" / "me");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");
    EXPECT_TRUE(fs::exists(work / "keep@me"));
}

TEST_F(ProcessEntryTest, AtSignMovesInAMissingFolderDoNothing)
{
    // A folder that cannot be listed counts as no moves.
    EXPECT_EQ(ProcessEntry_MoveAtPathFilesIn((m_dir / "none").c_str()), 0);
}

// A chained game with a file to return to: the next pass runs it, then the
// pass after returns to the exit file as a fresh game.
TEST_F(ProcessEntryTest, RelaunchForAChainedGameAndBack)
{
    // The name holds an apostrophe, double quotes, a space and text that looks like a switch, so
    // splitting it again at spaces or quotes would be noticed.
    const char* tricky = "/games/it's \"quoted\" -debug.win";
    GameChangeRequest.gameFile = Own(tricky);
    GameChangeRequest.exitFile = Own("/games/home.win");
    GameChangeRequest.savePrefix = Own("/saves/chained/");
    ProcessEntry_SetGameName("Home");
    // Set beforehand so that the check after the return to the exit file has something to see
    // cleared.
    ErrorAborted = true;

    testing::internal::CaptureStdout();
    Runner_Relaunch();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The printed line wraps the names in quotes without escaping the ones inside, so it is only
    // text to read. The next pass gets the separate word list checked below.
    EXPECT_EQ(printed, std::string("-game \"") + tricky + "\" -exit \"/games/home.win\"\n");
    EXPECT_TRUE(RestartRequested);
    EXPECT_TRUE(ChainedGame);
    // The relaunch uses up the request. If its fields stayed set, the next relaunch would start
    // the same game again.
    EXPECT_FALSE(ProcessEntry_GameChangeRequested());
    EXPECT_EQ(GameChangeRequest.exitFile, nullptr);
    EXPECT_EQ(GameChangeRequest.savePrefix, nullptr);
    EXPECT_EQ(CommandLineWords(), (std::vector<std::string>{"-game", tricky, "-exit", "/games/home.win"}));
    // The prefix given with the request is used as it stands, in place of one built from the
    // game's name.
    EXPECT_STREQ(GetSavePrePend(), "/saves/chained/");

    // The next pass reads the words as they are: the name stays one word.
    CommandLine_ParseWords(Process_CommandLineCount(), Process_CommandLineWords());
    EXPECT_EQ(Text(GameFilePath), tricky);
    EXPECT_EQ(Text(ExitFilePath), "/games/home.win");
    // The "-debug" inside the file name must not be taken for a switch.
    EXPECT_FALSE(CommandLine.debug);

    // That game ends: back to the exit file, which is no chained game.
    RestartRequested = false;
    // With no request left, the relaunch turns to the exit file that the parse above stored, and
    // makes it the game to run.
    Runner_Relaunch();
    EXPECT_TRUE(RestartRequested);
    EXPECT_FALSE(ChainedGame);
    EXPECT_FALSE(ErrorAborted);
    // The exit file is used up as well, which is what lets the chain end at the third relaunch.
    EXPECT_EQ(ExitFilePath, nullptr);
    EXPECT_EQ(CommandLineWords(), (std::vector<std::string>{"-game", "/games/home.win"}));
    // The returning game has not given its name yet, so both the name and the save prefix start
    // empty.
    EXPECT_STREQ(ProcessEntry_GameName(), "");
    EXPECT_STREQ(GetSavePrePend(), "");

    // And when that one ends, nothing follows.
    RestartRequested = false;
    Runner_Relaunch();
    EXPECT_FALSE(RestartRequested);
}

// Without an exit file nothing is printed and no "-exit" word is added, yet the game still counts
// as chained.
TEST_F(ProcessEntryTest, RelaunchWithoutAnExitFile)
{
    GameChangeRequest.gameFile = Own("next.win");
    testing::internal::CaptureStdout();
    Runner_Relaunch();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CommandLineWords(), (std::vector<std::string>{"-game", "next.win"}));
    EXPECT_TRUE(ChainedGame);
    EXPECT_TRUE(RestartRequested);
}

TEST_F(ProcessEntryTest, AnEmptyExitFileStartsNoPass)
{
    // A switch without a value leaves an empty string rather than null. The relaunch must treat it
    // as no exit file, drop it, and keep the original words.
    CommandLine_Parse("-exit");
    ASSERT_EQ(Text(ExitFilePath), "");
    Runner_Relaunch();
    EXPECT_FALSE(RestartRequested);
    EXPECT_EQ(ExitFilePath, nullptr);
    EXPECT_EQ(CommandLineWords(), (std::vector<std::string>{"runner"}));
}

TEST_F(ProcessEntryTest, GameDirectoryOfTheGameFile)
{
    struct Case {
        const char* gameFile;
        const char* folder;
    };
    // The folder is everything up to and including the last slash. A bare name has none and gives
    // "./", and a path that ends in a slash is returned whole.
    const Case cases[] = {
        {"/games/demo/data.win", "/games/demo/"}, {"/data.win", "/"},           {"data.win", "./"},
        {"rel/dir/game.win", "rel/dir/"},         {"/trailing/", "/trailing/"},
    };
    for (const Case& c : cases) {
        ProcessEntry_ClearGamePaths();
        GameFilePath = Own(c.gameFile);
        EXPECT_STREQ(GetGameDirectory(), c.folder) << c.gameFile;
    }
    ProcessEntry_ClearGamePaths();
    // With no game file set the answer is empty, not "./".
    EXPECT_STREQ(GetGameDirectory(), "");
}

TEST_F(ProcessEntryTest, DefaultGameFileOnlyWhenItExists)
{
    const std::string executable = GetExecutablePath();
    EXPECT_EQ(executable, fs::canonical("/proc/self/exe").string());
    const fs::path beside = fs::path(executable).parent_path() / "data.win";
    // The test writes beside the real executable, so it remembers whether a data.win was there
    // before and neither overwrites nor deletes one that was.
    const bool shipped = fs::exists(beside);
    GameFilePath = Own("from-an-earlier-pass.win");
    if (!shipped) {
        // With no file beside the executable, the search must leave the earlier path alone. Once
        // the file exists, the second call replaces that path.
        ProcessEntry_FindDefaultGameFile();
        EXPECT_EQ(Text(GameFilePath), "from-an-earlier-pass.win");
        Touch(beside);
    }
    ProcessEntry_FindDefaultGameFile();
    if (!shipped)
        fs::remove(beside);
    EXPECT_EQ(Text(GameFilePath), beside.string());
}

TEST_F(ProcessEntryTest, RelativeGameFileBecomesAbsolute)
{
    // The working folder belongs to the whole process, so it is put back before the check.
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    // The folder "sub" is never created: "sub/.." is cancelled as text, without asking the file
    // system.
    GameFilePath = Own("sub/../games/./data.win");
    ProcessEntry_MakeGameFileAbsolute();
    fs::current_path(previous);
    // The temporary folder may be reached through a link, while the working folder is reported
    // resolved. Only m_dir goes through canonical(), which fails on paths that do not exist.
    EXPECT_EQ(Text(GameFilePath), (fs::canonical(m_dir) / "games" / "data.win").string());
}

TEST_F(ProcessEntryTest, AbsolutePathsAreNormalisedAsText)
{
    struct Case {
        const char* path;
        const char* absolute;
    };
    // A ".." at the root is dropped, so "/../../x" gives "/x". Repeated and trailing slashes
    // disappear, and "..c" and "..." are ordinary names.
    const Case cases[] = {
        {"/a/./b/../c", "/a/c"},          {"/../../x", "/x"}, {"//a//b/", "/a/b"}, {"/", "/"}, {"/a/..", "/"},
        {"/a/b/..c/...", "/a/b/..c/..."},
    };
    for (const Case& c : cases) {
        char* absolute = HostPath_Absolute(c.path);
        EXPECT_EQ(Text(absolute), c.absolute) << c.path;
        // The returned path is the caller's to free.
        MemFree(absolute);
    }
}

// Adds to the fixture the saving and restoring of the two variables the save folder is built from,
// since the tests overwrite them for the whole process.
class SavePrefixTest : public ProcessEntryTest {
protected:
    void SetUp() override
    {
        ProcessEntryTest::SetUp();
        Remember("XDG_DATA_HOME");
        Remember("HOME");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value.has_value)
                setenv(name.c_str(), value.text.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        ProcessEntryTest::TearDown();
    }

    struct Saved {
        // False means the variable was unset, which calls for unsetenv on restoring rather than
        // setting an empty value.
        bool has_value;
        std::string text;
    };
    void Remember(const char* name)
    {
        const char* value = getenv(name);
        m_saved.emplace_back(name, Saved{value != nullptr, value != nullptr ? value : ""});
    }
    std::vector<std::pair<std::string, Saved>> m_saved;
};

TEST_F(SavePrefixTest, EmptyUntilTheGameHasAName)
{
    setenv("XDG_DATA_HOME", "/data/home", 1);
    // The empty answer given before there is a name must not be cached, or the next check would
    // still see it.
    EXPECT_STREQ(GetSavePrePend(), "");
    ProcessEntry_SetGameName("Demo");
    EXPECT_STREQ(GetSavePrePend(), "/data/home/Demo/");
    // Cached: a new name does not change it until a relaunch clears it.
    ProcessEntry_SetGameName("Other");
    EXPECT_STREQ(GetSavePrePend(), "/data/home/Demo/");
}

TEST_F(SavePrefixTest, FolderAndSafeName)
{
    struct Case {
        const char* dataHome;  // null: unset
        const char* home;
        const char* name;
        const char* prefix;
    };
    // A relative XDG_DATA_HOME is passed over in favour of HOME. In names, slashes, backslashes
    // and control characters become underscores: "../../etc" gives ".._.._etc". A name of ".."
    // becomes "__", so it cannot mean the parent folder.
    const Case cases[] = {
        {"/xdg/", "/home/u", "My Game", "/xdg/My Game/"},
        {nullptr, "/home/u", "Demo", "/home/u/.local/share/Demo/"},
        {"relative/path", "/home/u/", "Demo", "/home/u/.local/share/Demo/"},
        {"/xdg", "/home/u", "../../etc", "/xdg/.._.._etc/"},
        {"/xdg", "/home/u", "..", "/xdg/__/"},
        {"/xdg", "/home/u", "a\\b\tc", "/xdg/a_b_c/"},
        // Every game has a save folder, whatever its name.
        {"/xdg", "/home/u", "", "/xdg/Unnamed game/"},
    };
    for (const Case& c : cases) {
        if (c.dataHome != nullptr)
            setenv("XDG_DATA_HOME", c.dataHome, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", c.home, 1);
        // A return through "-exit" empties the cache and the name.
        ExitFilePath = Own("back.win");
        Runner_Relaunch();
        ProcessEntry_SetGameName(c.name);
        EXPECT_STREQ(GetSavePrePend(), c.prefix) << c.name;
    }
    // A name longer than a folder name may be is cut to one, at the start
    // of a character.
    setenv("XDG_DATA_HOME", "/xdg", 1);
    // The limit is 255 bytes: 300 letters are cut to 255. The second name is 254 letters, a
    // two-byte character and a z; cutting at 255 would split that character, so 254 bytes remain.
    for (const auto& [name, kept] : {std::pair{std::string(300, 'a'), std::string(255, 'a')},
                                     std::pair{std::string(254, 'a') + "\xc3\xa9z", std::string(254, 'a')}}) {
        ExitFilePath = Own("back.win");
        // Runs for each name, because the prefix cached for the previous one would otherwise be
        // returned again.
        Runner_Relaunch();
        ProcessEntry_SetGameName(name.c_str());
        EXPECT_EQ(std::string(GetSavePrePend()), "/xdg/" + kept + "/");
    }
}

}  // namespace
