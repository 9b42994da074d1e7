// The path layer: where a name resolves for writing and for reading, as a
// table over temporary save, bundle and current folders (the game run from
// its own folder, from another one, from a home folder holding the save
// folder); names built from the save and working folders; ".." and absolute
// names; links out of an area; the whitelists; results that do not fit;
// and the whole-file helpers (missing parents made, the save folder itself
// never written or deleted).
#include "io/LoadSave.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ConsoleTestSupport.h"
#include "io/FileWhitelist.h"
#include "io/PathFold.h"
#include "io/SaveArea.h"
#include "vm/MemoryManager.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder tree and points the global save-area settings and DebugConsole at
// it. All of that is process-wide state, as is the current folder, so whatever SetUp or a test
// changes has to be put back in TearDown.
class LoadSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/loadsave-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern has to be a writable array and not a
        // pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The real path: /tmp may itself be a link.
        m_top = fs::canonical(pattern).string();
        m_game = m_top + "/game/";
        m_home = m_top + "/home/";
        // The user's data folder does not exist yet, as on a new machine.
        m_save = m_home + ".local/share/Game/";
        fs::create_directories(m_game);
        fs::create_directories(m_home);
        fs::create_directories(m_top + "/other");
        fs::create_directories(m_top + "/outside");
        // Taken before any test calls RunFrom, because TearDown needs a folder outside the tree to
        // return to.
        ASSERT_NE(getcwd(m_previous, sizeof m_previous), nullptr);
        // The root is set although the folder does not exist yet; tests that need it on disk
        // create it themselves or let a write make it.
        SaveArea_SetRoot(m_save.c_str());
        SaveArea_SetBundle(m_game.c_str());
        SaveArea_SetWorkingDirectory(m_game.c_str());
        m_console = DebugConsole;
        DebugConsole = &m_capture;
    }

    // The order matters. The old console goes back while m_capture still exists, and the process
    // leaves the temporary tree before it is removed. The whitelists are globals, so entries left
    // in them would let paths through in a later test.
    void TearDown() override
    {
        DebugConsole = m_console;
        EXPECT_EQ(chdir(m_previous), 0);
        SaveArea_Clear();
        FileWhitelist_Free(&SaveWhitelist);
        FileWhitelist_Free(&BundleWhitelist);
        fs::remove_all(m_top);
    }

    // A failed ASSERT leaves only this function, not the calling test, which would then go on in
    // the previous folder.
    void RunFrom(const std::string& folder) { ASSERT_EQ(chdir(folder.c_str()), 0); }

    // Folds the bool and the buffer into one string for the tables. "-" cannot be mistaken for a
    // resolved path, since those begin with a slash here.
    static std::string Save(const std::string& name)
    {
        char path[PATH_MAX];
        return LoadSave_SavePath(path, sizeof path, name.c_str()) ? std::string(path) : std::string("-");
    }
    static std::string Bundle(const std::string& name)
    {
        char path[PATH_MAX];
        return LoadSave_BundlePath(path, sizeof path, name.c_str()) ? std::string(path) : std::string("-");
    }

    // Has no trailing slash, unlike the three folders below it. Tests append "/name" to this one
    // and a bare name to the others.
    std::string m_top;
    std::string m_game;
    std::string m_home;
    std::string m_save;
    char m_previous[PATH_MAX];
    tagIConsole* m_console = nullptr;
    CaptureConsole m_capture;
};

// Each row resolves one name from one current folder, once for saving and once for the bundle. For
// example "../game/x.txt" from "other" folds to x.txt in the bundle folder, so it may be read
// there and is re-rooted to S/x.txt for writing. A path in the save folder has no bundle
// counterpart when run from "game", but from "home" it lies below the current folder, and its
// remainder .local/share/Game/scores.txt is placed under G.
TEST_F(LoadSaveTest, NamesResolveIntoTheirArea)
{
    // "S" and "G" in the table stand for the save folder and the bundle;
    // "-" is a refused name.
    struct Case {
        const char* cwd;  // "game", "other" or "home"
        std::string name;
        const char* save;
        const char* bundle;
    };
    const std::string S = m_save;
    const std::string G = m_game;
    const Case cases[] = {
        // Run from the game's folder.
        {"game", "scores.txt", "S/scores.txt", "G/scores.txt"},
        {"game", "sub/../scores.txt", "S/scores.txt", "G/scores.txt"},
        {"game", "win\\style.txt", "S/win/style.txt", "G/win/style.txt"},
        {"game", "./a//b.txt", "S/a/b.txt", "G/a/b.txt"},
        {"game", G + "scores.txt", "S/scores.txt", "G/scores.txt"},
        {"game", S + "scores.txt", "S/scores.txt", "-"},
        {"game", "../outside.zip", "-", "-"},
        {"game", "../../../../../../etc/passwd", "-", "-"},
        {"game", "/etc/passwd", "-", "-"},
        {"game", m_top + "/game2/x.txt", "-", "-"},
        // Run from another folder with -game: files beside the game are
        // still found in its folder, and written to the save folder.
        {"other", "scores.txt", "S/scores.txt", "G/scores.txt"},
        {"other", G + "levels/one.txt", "S/levels/one.txt", "G/levels/one.txt"},
        {"other", "../game/x.txt", "S/x.txt", "G/x.txt"},
        {"other", "../outside/x.txt", "-", "-"},
        // Run from the home folder that holds the save folder: a name in
        // the save folder stays where it is.
        {"home", "scores.txt", "S/scores.txt", "G/scores.txt"},
        {"home", S + "scores.txt", "S/scores.txt", "G/.local/share/Game/scores.txt"},
        {"home", ".local/share/Game/scores.txt", "S/scores.txt", "G/.local/share/Game/scores.txt"},
    };
    for (const Case& c : cases) {
        RunFrom(m_top + "/" + c.cwd);
        // rfind with position 0 matches only at the start of the text. The two characters "S/" are
        // dropped together because m_save brings its own trailing slash; "-" passes through
        // unchanged.
        auto expand = [&](const char* text) {
            std::string out = text;
            if (out.rfind("S/", 0) == 0)
                out = S + out.substr(2);
            else if (out.rfind("G/", 0) == 0)
                out = G + out.substr(2);
            return out;
        };
        EXPECT_EQ(Save(c.name), expand(c.save)) << c.cwd << ": " << c.name;
        EXPECT_EQ(Bundle(c.name), expand(c.bundle)) << c.cwd << ": " << c.name;
        // A resolved path resolves to itself again.
        const std::string once = Save(c.name);
        // Callers may hand a resolved path back in. The "home" rows are the hard ones: there the
        // save folder lies below the current folder, and re-rooting by the current folder alone
        // would nest the path a second time.
        if (once != "-") {
            EXPECT_EQ(Save(once), once) << c.cwd << ": " << c.name;
        }
    }
    // The capture has gathered the output of the entire table, so the message is searched for and
    // not compared whole.
    EXPECT_NE(m_capture.text.find("Error! not allowing save with filename '/etc/passwd'."), std::string::npos);
}

TEST_F(LoadSaveTest, ALinkOutOfAnAreaRefusesTheName)
{
    // SetUp leaves the save folder uncreated, and symlink does not make missing parents.
    fs::create_directories(m_save);
    ASSERT_EQ(symlink((m_top + "/outside").c_str(), (m_save + "out").c_str()), 0);
    ASSERT_EQ(symlink((m_top + "/outside").c_str(), (m_game + "out").c_str()), 0);
    // The target does not exist, so a test for existence would see nothing here, while opening the
    // link for writing would create gone.txt outside the area.
    ASSERT_EQ(symlink((m_top + "/outside/gone.txt").c_str(), (m_save + "dangling.txt").c_str()), 0);
    fs::create_directories(m_save + "inner");
    ASSERT_EQ(symlink((m_save + "inner").c_str(), (m_save + "alias").c_str()), 0);
    RunFrom(m_game);
    EXPECT_EQ(Save("out/evil.txt"), "-");
    // The link itself is refused too, not only names below it.
    EXPECT_EQ(Save("out"), "-");
    EXPECT_EQ(Save("dangling.txt"), "-");
    EXPECT_EQ(Bundle("out/evil.txt"), "-");
    EXPECT_FALSE(LoadSave_WriteSaveFile("out/evil.txt", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("dangling.txt", "x", 1));
    // A false return is not enough: these two checks show that nothing was created through the
    // links before the refusal.
    EXPECT_FALSE(fs::exists(m_top + "/outside/evil.txt"));
    EXPECT_FALSE(fs::exists(m_top + "/outside/gone.txt"));
    // A link that stays inside the area is followed.
    EXPECT_EQ(Save("alias/ok.txt"), m_save + "alias/ok.txt");
    EXPECT_TRUE(LoadSave_WriteSaveFile("alias/ok.txt", "x", 1));
    // The resolved path keeps the spelling "alias", yet the file appears in inner, where the link
    // leads.
    EXPECT_TRUE(fs::exists(m_save + "inner/ok.txt"));
}

TEST_F(LoadSaveTest, AResultThatDoesNotFitIsRefusedNotCut)
{
    RunFrom(m_game);
    const std::string full = m_save + "a-long-name.txt";
    char small[PATH_MAX];
    // Fills the buffer with text so that the empty string expected after a refusal must have been
    // written by the call.
    memset(small, 'x', sizeof small);
    // full.size() bytes hold the characters but not the terminator, so this is the largest size
    // that must fail; one more byte is the smallest that works.
    EXPECT_FALSE(LoadSave_SavePath(small, full.size(), "a-long-name.txt"));
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(LoadSave_SavePath(small, full.size() + 1, "a-long-name.txt"));
    EXPECT_EQ(std::string(small), full);
    EXPECT_FALSE(LoadSave_BundlePath(small, 4, "a-long-name.txt"));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(LoadSave_SavePath(small, sizeof small, nullptr));
    EXPECT_FALSE(LoadSave_BundlePath(small, sizeof small, nullptr));
}

TEST_F(LoadSaveTest, WithoutFoldersNothingResolves)
{
    RunFrom(m_game);
    // Undoes the folders set by SetUp. The current folder is still the game's, so a fallback to it
    // would show up as x.txt in m_game, which the last check rules out.
    SaveArea_Clear();
    EXPECT_EQ(Save("x.txt"), "-");
    EXPECT_EQ(Bundle("x.txt"), "-");
    EXPECT_FALSE(LoadSave_WriteSaveFile("x.txt", "x", 1));
    EXPECT_FALSE(fs::exists(m_game + "x.txt"));
}

TEST_F(LoadSaveTest, WritesMakeEveryMissingFolderAndNeverTakeTheSaveFolderItself)
{
    RunFrom(m_top + "/other");
    // Confirms the starting point: four folders, from .local down to Game, are missing besides
    // deep and er, and the single write has to make them all.
    ASSERT_FALSE(fs::exists(m_home + ".local"));
    EXPECT_TRUE(LoadSave_WriteSaveFile("deep/er/file.bin", "abc", 3));
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile("deep/er/file.bin", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size), "abc");
    // The reader adds a terminator behind the counted bytes, so the buffer can also be used as a C
    // string. The caller owns it and releases it with MemFree.
    EXPECT_EQ(bytes[size], '\0');
    MemFree(bytes);
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/file.bin"));
    // A folder does not count as an existing file.
    EXPECT_FALSE(LoadSave_SaveFileExists("deep/er"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/file.bin"));
    // The empty name and the save folder's own path name the save folder.
    for (const std::string& name : {std::string(""), m_save, m_save.substr(0, m_save.size() - 1), std::string(".")}) {
        EXPECT_FALSE(LoadSave_WriteSaveFile(name.c_str(), "x", 1)) << name;
        EXPECT_FALSE(LoadSave_DeleteSaveFile(name.c_str())) << name;
    }
    // The refused deletes must have left the folder standing.
    EXPECT_TRUE(fs::is_directory(m_save));
    EXPECT_TRUE(LoadSave_DeleteSaveFile("deep/er/file.bin"));
    // The first delete removed the file, so the second has nothing to delete and reports failure.
    EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er/file.bin"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("../../../../etc/hostname"));
}

TEST_F(LoadSaveTest, ReadersTakeTheSaveAreaFirstThenTheBundle)
{
    RunFrom(m_top + "/other");
    // Each stream is a temporary that is flushed and closed at the end of its statement, so the
    // text is on disk before anything is read.
    std::ofstream(m_game + "shipped.txt") << "shipped";
    std::ofstream(m_game + "both.txt") << "bundle";
    ASSERT_TRUE(LoadSave_WriteSaveFile("both.txt", "save", 4));
    char path[PATH_MAX];
    // both.txt is in both areas with different text; the returned path tells which one won.
    // shipped.txt is only in the bundle and shows the second step.
    ASSERT_TRUE(LoadSave_ReadablePath(path, sizeof path, "both.txt"));
    EXPECT_EQ(std::string(path), m_save + "both.txt");
    ASSERT_TRUE(LoadSave_ReadablePath(path, sizeof path, "shipped.txt"));
    EXPECT_EQ(std::string(path), m_game + "shipped.txt");
    EXPECT_FALSE(LoadSave_ReadablePath(path, sizeof path, "../outside/x"));
    size_t size = 0;
    char* bytes = LoadSave_ReadBundleFile("shipped.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size), "shipped");
    MemFree(bytes);
}

// Follows one console capture through three situations: a listed file outside the areas, a listed
// folder inside the current one, and the parent save folder. The messages are compared whole, so
// the capture is cleared wherever earlier calls may have left text in it.
TEST_F(LoadSaveTest, WhitelistedPathsPassAndSayWhenTheyAreRedirected)
{
    RunFrom(m_game);
    const std::string outside = m_top + "/outside/picked.txt";
    // Refused before it is listed, which proves that the entries added next are what let it
    // through.
    EXPECT_EQ(Save(outside), "-");
    EXPECT_EQ(Bundle(outside), "-");
    // The last argument chooses the kind of entry: false for one file, true for a folder and what
    // lies below it.
    FileWhitelist_Add(&SaveWhitelist, outside.c_str(), false);
    FileWhitelist_Add(&BundleWhitelist, outside.c_str(), false);
    m_capture.text.clear();
    EXPECT_EQ(Save(outside), outside);
    EXPECT_EQ(Bundle(outside), outside);
    EXPECT_EQ(m_capture.text, "");
    // A whitelisted folder inside the current one is still re-rooted, with
    // the warning.
    FileWhitelist_Add(&SaveWhitelist, (m_game + "ws").c_str(), true);
    EXPECT_EQ(Save(m_game + "ws/item.dat"), m_save + "ws/item.dat");
    EXPECT_EQ(m_capture.text, "Warning! Save location - redirected to: '" + m_save + "ws/item.dat'\n");
    // The parent save folder of a launching game.
    const std::string parent = m_top + "/parent/";
    SaveArea_SetParentSaveFolder(parent.c_str());
    EXPECT_EQ(Save(parent + "shared.dat"), parent + "shared.dat");
    // "parentx" starts with the text of "parent" but is another folder, so the comparison has to
    // stop at a slash.
    EXPECT_EQ(Save(m_top + "/parentx/shared.dat"), "-");
    // Whitelisted, it says so, naming this game's own save folder.
    FileWhitelist_Add(&SaveWhitelist, (parent + "picked.dat").c_str(), false);
    m_capture.text.clear();
    EXPECT_EQ(Save(parent + "picked.dat"), parent + "picked.dat");
    // The returned path stays in the parent folder, while the message names m_save; the two differ
    // on purpose in these expectations.
    EXPECT_EQ(m_capture.text, "Warning! Save location - redirected to  parent app working dir: '" + m_save + "'\n");
}

TEST_F(LoadSaveTest, AChosenNameResolvesAsItWillOnceWhitelistedAndSaysNothing)
{
    // From the game's folder, "notes.txt" and its full path in the bundle must both end in the
    // save folder. The outside file must resolve to itself although it is on no list.
    RunFrom(m_game);
    const std::string outside = m_top + "/outside/chosen.txt";
    const struct {
        std::string name;
        std::string resolved;
    } cases[] = {
        {"notes.txt", m_save + "notes.txt"},
        {m_game + "notes.txt", m_save + "notes.txt"},
        {outside, outside},
    };
    for (const auto& c : cases) {
        m_capture.text.clear();
        char path[PATH_MAX];
        ASSERT_TRUE(LoadSave_ChosenSavePath(path, sizeof path, c.name.c_str())) << c.name;
        EXPECT_EQ(path, c.resolved);
        EXPECT_EQ(m_capture.text, "") << c.name;
    }
    // The lookup above must leave SaveWhitelist as it was, so the ordinary resolver still refuses
    // the same path.
    EXPECT_EQ(Save(outside), "-") << "nothing was put on the list";
}

// A folder entry matches itself and anything behind a slash, with exact case, so "/ws/1234" and
// "/WS/123/a.dat" fail against "/ws/123". A file entry matches only the whole path but ignores
// case, and it never counts as a prefix. An entry's trailing slash makes no difference to the
// names below it.
TEST(FileWhitelistTest, EntriesMatchAsTheirKindSays)
{
    FileWhitelist list;
    FileWhitelist_Add(&list, "/ws/123", true);
    FileWhitelist_Add(&list, "/home/u/Picked.TXT", false);
    FileWhitelist_Add(&list, "/tmp/loc/", true);
    struct Case {
        const char* path;
        bool match;
        bool prefix;
    };
    const Case cases[] = {
        {"/ws/123", true, true},
        {"/ws/123/a.dat", true, true},
        {"/ws/1234", false, false},
        {"/ws/1234/a.dat", false, false},
        {"/WS/123/a.dat", false, false},
        {"/home/u/picked.txt", true, false},
        {"/home/u/Picked.TXT", true, false},
        {"/home/u/Picked.TXT/x", false, false},
        {"/tmp/loc/x", true, true},
        {"/tmp/locx", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileWhitelist_Match(&list, c.path), c.match) << c.path;
        EXPECT_EQ(FileWhitelist_ContainsPrefix(&list, c.path), c.prefix) << c.path;
    }
    FileWhitelist_Add(&list, "", true);
    EXPECT_TRUE(FileWhitelist_Match(&list, "/anything"));
    FileWhitelist_Free(&list);
    // This path matched in the table, so a false result shows that the entries are gone.
    EXPECT_FALSE(FileWhitelist_Match(&list, "/ws/123"));
}

TEST(PathFoldTest, FoldsAsText)
{
    struct Case {
        const char* base;
        const char* name;
        bool backslash;
        const char* folded;
    };
    // Folding works on the text alone; none of these folders need to exist. Four ".." from /a/b
    // climb past the root and simply stay there, giving /c. An absolute name drops the base. A
    // backslash separates folders only when the flag is set, and otherwise is an ordinary
    // character of the name.
    const Case cases[] = {
        {"/a/b", "c", false, "/a/b/c"},
        {"/a/b", "../c", false, "/a/c"},
        {"/a/b", "../../../../c", false, "/c"},
        {"/a/b", "/x/./y//z/..", false, "/x/y"},
        {"/a/b", "c\\..\\d", true, "/a/b/d"},
        {"/a/b", "c\\d", false, "/a/b/c\\d"},
        {"/a/b", "\\x", true, "/x"},
        {"/", "", false, "/"},
        {"/a/b", "", false, "/a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathFold_Absolute(c.base, c.name, c.backslash), c.folded) << c.base << " + " << c.name;
    // Returns the rest of the path behind the folder, an empty text for the folder itself, and
    // null for anything else. "/a/bc" is not below "/a/b" because the match has to end at a slash.
    EXPECT_STREQ(PathFold_Below("/a/b/c", "/a/b/"), "c");
    EXPECT_STREQ(PathFold_Below("/a/b", "/a/b/"), "");
    EXPECT_EQ(PathFold_Below("/a/bc", "/a/b"), nullptr);
    EXPECT_STREQ(PathFold_Below("/x", "/"), "x");
}

}  // namespace
