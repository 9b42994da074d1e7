/*
 * Checks the file-name helpers by direct calls, and the file, folder, search, environment and
 * program built-ins by name through CallBuiltin. The name tests need no set-up; the others share a
 * fixture that registers the built-ins, gives each test a game folder and a save folder, and frees
 * the built-in table afterwards. Such a test plants files on disk with FileAreas::Write, calls a
 * built-in with a relative name, then compares both the answer and the disk. The steps inside a
 * test build on the files left by earlier steps, so their order matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ds/BuiltinCallSupport.h"
#include "host/Directory.h"
#include "host/Execute.h"
#include "host/File.h"
#include "host/FileName.h"
#include "host/PathText.h"
#include "io/FileAreas.h"
#include "platform/FileSystemFunctions.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(FileNameTest, PartsOfNames)
{
    // Both separators count. The extension starts at the last dot of the name part alone and keeps
    // that dot: "archive.tar.gz" gives ".gz", while the dot in the folder "a.b" is not taken for
    // one.
    const struct {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
        const char* drive;
    } cases[] = {
        {"C:\\dir\\file", "C:\\dir", "file", "", "C:"},
        {"C:\\a.b\\file", "C:\\a.b", "file", "", "C:"},
        {"\\file", "", "file", "", ""},
        {"archive.tar.gz", "", "archive.tar.gz", ".gz", ""},
        {"saves/slot.one/game.sav", "saves/slot.one", "game.sav", ".sav", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileName_GetDir(c.path), c.dir) << c.path;
        EXPECT_EQ(FileName_GetName(c.path), c.name) << c.path;
        EXPECT_EQ(FileName_GetExt(c.path), c.ext) << c.path;
        EXPECT_EQ(FileName_GetDrive(c.path), c.drive) << c.path;
    }
    // The new extension replaces everything from the last dot and is joined as given, so "a.b.txt"
    // with "png" becomes "a.bpng". A dot is supplied when the name had no extension: "readme" with
    // "png" becomes "readme.png".
    const struct {
        const char* path;
        const char* ext;
        const char* result;
    } changes[] = {
        {"a.b.txt", ".png", "a.b.png"},   {"a.b.txt", "png", "a.bpng"}, {"readme", "png", "readme.png"},
        {"readme", ".png", "readme.png"}, {"readme", "", "readme"},     {"C:\\a.b\\file", ".png", "C:\\a.b\\file.png"},
    };
    for (const auto& c : changes)
        EXPECT_EQ(FileName_ChangeExt(c.path, c.ext), c.result) << c.path << " " << c.ext;
    // The string is changed in place, and a forward slash is stripped as well.
    std::string path = "dir/";
    Path_StripTrailingBackslash(path);
    EXPECT_EQ(path, "dir");
}

TEST(FileNameTest, WindowsPatternsMatchWithoutCase)
{
    // As on Windows, "*.*" also matches a name without a dot. A '?' takes exactly one character,
    // so "save?.dat" accepts "save1.dat" and refuses "save10.dat", where two characters stand in
    // its place.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "readme", true},
        {"*.*", "a.txt", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.png", false},
        {"save?.dat", "save1.dat", true},
        {"save?.dat", "save10.dat", false},
        {"*", "", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(File_MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileNameTest, ArgumentsSplitAtBlanksAndKeepQuotedRuns)
{
    // Quotes hold blanks together and are dropped from the result; they may open in the middle of
    // a word, so x"y z" becomes the one argument "xy z". Blanks at either end produce no empty
    // arguments.
    EXPECT_EQ(ExecuteProgram_SplitArguments("  -a \"two words\" x\"y z\"  "),
              (std::vector<std::string>{"-a", "two words", "xy z"}));
    EXPECT_TRUE(ExecuteProgram_SplitArguments(nullptr).empty());
}

// The members are constructed before SetUp and destroyed after TearDown, and gtest builds a new
// fixture for each test, so folders and error state do not carry over.
class FileSystemFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { FileSystemFunctions_Register(); }
    void TearDown() override { BuiltinFunction_FreeAll(); }
    static double Num(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Real(); }
    static std::string Text(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Text(); }

    FileAreas areas;
    ErrorGuard errors;
};

TEST_F(FileSystemFunctionsTest, FilesOfBothAreas)
{
    FileAreas::Write(areas.Game() + "/shipped.txt", "game");
    // The file lies in the game folder alone, so this answer shows that the lookup is not limited
    // to the save area.
    EXPECT_EQ(Num("file_exists", {"shipped.txt"}), 1);
    EXPECT_EQ(Num("file_exists", {"missing.txt"}), 0);
    // A shipped file is not deleted; copying it makes the save area's copy,
    // with its folders.
    EXPECT_EQ(Num("file_delete", {"shipped.txt"}), 0);
    // file_copy answers 0 for success and -1 for a missing source, whereas file_rename and
    // file_delete answer 1 for success and 0 for failure.
    EXPECT_EQ(Num("file_copy", {"shipped.txt", "copies/deep/one.txt"}), 0);
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/copies/deep/one.txt"), "game");
    EXPECT_EQ(Num("file_copy", {"missing.txt", "x.txt"}), -1);
    EXPECT_EQ(Num("file_rename", {"copies/deep/one.txt", "two.txt"}), 1);
    FileAreas::Write(areas.Save() + "/three.txt", "3");
    // A rename never replaces a file that exists.
    EXPECT_EQ(Num("file_rename", {"two.txt", "three.txt"}), 0);
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/three.txt"), "3");
    // The refused rename left two.txt where it was, so there is still a file to delete.
    EXPECT_EQ(Num("file_delete", {"two.txt"}), 1);
    EXPECT_EQ(FileAreas::Read(areas.Game() + "/shipped.txt"), "game");
    // The folder answers 16 even with 0 as the second argument. A plain file and a missing one
    // both answer 0, so this call cannot tell them apart.
    EXPECT_EQ(Num("file_attributes", {"copies", 0}), 16);
    EXPECT_EQ(Num("file_attributes", {"three.txt", 0}), 0);
    EXPECT_EQ(Num("file_attributes", {"missing.txt", 0}), 0);
}

TEST_F(FileSystemFunctionsTest, FoldersAreMadeAndDestroyedInTheSaveAreaOnly)
{
    EXPECT_EQ(Num("directory_create", {"a/b/c"}), 1);
    EXPECT_TRUE(fs::is_directory(areas.Save() + "/a/b/c"));
    EXPECT_EQ(Num("directory_exists", {"a/b"}), 1);
    fs::create_directories(areas.Game() + "/levels");
    EXPECT_EQ(Num("directory_exists", {"levels"}), 1);
    EXPECT_EQ(Num("directory_exists", {"nowhere"}), 0);

    // A link inside the folder is removed, never followed.
    FileAreas::Write(areas.Root() + "/outside/keep.txt", "keep");
    FileAreas::Write(areas.Save() + "/a/b/locked.txt", "x");
    // Neither the read-only file nor the read-only folder may stop the removal of the tree above
    // them.
    chmod((areas.Save() + "/a/b/locked.txt").c_str(), 0444);
    chmod((areas.Save() + "/a/b/c").c_str(), 0555);
    // The link leads out of the save area; a removal that walked through it would take keep.txt
    // along.
    fs::create_directory_symlink(areas.Root() + "/outside", areas.Save() + "/a/link");
    Num("directory_destroy", {"a"});
    EXPECT_FALSE(fs::exists(areas.Save() + "/a"));
    EXPECT_EQ(FileAreas::Read(areas.Root() + "/outside/keep.txt"), "keep");
    // The save folder itself is never destroyed.
    FileAreas::Write(areas.Save() + "/kept.txt", "k");
    Num("directory_destroy", {""});
    // This name comes down to the save folder only once its ".." is resolved, so comparing the
    // text as written would not catch it.
    Num("directory_destroy", {"x/.."});
    EXPECT_EQ(FileAreas::Read(areas.Save() + "/kept.txt"), "k");
}

TEST_F(FileSystemFunctionsTest, TheSearchListsANameOfBothAreasOnce)
{
    FileAreas::Write(areas.Game() + "/both.sav", "g");
    FileAreas::Write(areas.Save() + "/both.sav", "s");
    FileAreas::Write(areas.Game() + "/game.sav", "g");
    FileAreas::Write(areas.Save() + "/.hidden.sav", "h");
    fs::create_directories(areas.Save() + "/folder.sav");
    std::vector<std::string> names;
    // file_find_next takes no arguments and continues the search that file_find_first began, so
    // the search is state shared between calls. An empty name ends it.
    for (std::string name = Text("file_find_first", {"*.SAV", 0}); !name.empty(); name = Text("file_find_next", {}))
        names.push_back(name);
    // The order in which the search lists names is not part of what is expected.
    std::sort(names.begin(), names.end());
    // both.sav appears once although both areas hold it, and folder.sav is left out despite
    // matching the pattern, because attribute 0 lists no folders.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.sav", "both.sav", "game.sav"}));
    EXPECT_EQ(Text("file_find_next", {}), "");
    EXPECT_EQ(Text("file_find_next", {}), "");
    Num("file_find_close", {});

    // With attribute 2 the plain files both.sav and game.sav drop out and the dot file alone
    // remains; attribute 16 below lets the folder in.
    EXPECT_EQ(Text("file_find_first", {"*.sav", 2}), ".hidden.sav");
    EXPECT_EQ(Text("file_find_next", {}), "");
    EXPECT_EQ(Text("file_find_first", {"folder.*", 16}), "folder.sav");
    EXPECT_EQ(Text("file_find_first", {"none*", 0}), "");
}

TEST_F(FileSystemFunctionsTest, NameBuiltinsAndTheEnvironment)
{
    EXPECT_EQ(Text("filename_change_ext", {"a.b.txt", ".png"}), "a.b.png");
    EXPECT_EQ(Text("filename_ext", {"archive.tar.gz"}), ".gz");
    EXPECT_EQ(Text("filename_name", {"dir/file.txt"}), "file.txt");
    EXPECT_EQ(Text("filename_dir", {"dir/sub/file.txt"}), "dir/sub");
    FileAreas::Write(areas.Save() + "/here.txt", "h");
    // An existing file's bare name is resolved to its real folder, with a closing slash here and
    // without one from filename_dir. The name "dir/sub/file.txt" above is merely split as text.
    EXPECT_EQ(Text("filename_path", {"here.txt"}), areas.Save() + "/");
    EXPECT_EQ(Text("filename_dir", {"here.txt"}), areas.Save());
    EXPECT_EQ(Text("filename_path", {"nowhere.txt"}), "");
    setenv("FARVANE_FILE_TEST", "value", 1);
    EXPECT_EQ(Text("environment_get_variable", {"FARVANE_FILE_TEST"}), "value");
    EXPECT_EQ(Text("environment_get_variable", {"FARVANE_FILE_TEST_UNSET"}), "");
    EXPECT_EQ(Text("parameter_string", {Num("parameter_count", {})}), "");
}

TEST_F(FileSystemFunctionsTest, ProgramsRunFromAnArgumentVector)
{
    // The name holds blanks and a ';'. A shell would cut the line there and create a file called
    // injected; a plain argument vector passes the quoted name whole.
    const std::string marker = areas.Save() + "/ran; touch injected";
    EXPECT_EQ(Num("execute_program", {"touch", "\"" + marker + "\"", 1}), 0);
    // The disk is read straight after the call, so the program must have finished by the time
    // execute_program returns.
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_EQ(Num("execute_program", {"no-such-program-farvane", "", 1}), -1);
    // A document outside the two areas, or an address of another kind, is
    // not opened.
    EXPECT_EQ(Num("execute_shell", {"/etc/passwd", ""}), -1);
    EXPECT_EQ(Num("execute_shell", {"file:///etc/passwd", ""}), -1);
}

}  // namespace
