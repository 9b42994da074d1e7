// Zip extraction and screen saves into the save area: entries extracted
// into their folders, names that would leave the destination refused, and
// links in the save area never followed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/Options.h"
#include "io/IniFile.h"
#include "io/SaveArea.h"
#include "room/RoomCommandFile.h"
#include "vm/BuiltinFunction.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/VmServices.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/unzip-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_top = pattern;
        m_save = m_top + "/save/game";
        ASSERT_EQ(mkdir((m_top + "/save").c_str(), 0777), 0);
        ASSERT_EQ(mkdir(m_save.c_str(), 0777), 0);
        SaveArea_SetRoot(m_save.c_str());
    }

    void TearDown() override
    {
        SaveArea_Clear();
        std::string command = "rm -rf '" + m_top + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        ErrorAborted = false;
        ErrorOccurred = false;
        RuntimeError_SetLastString(nullptr);
    }

    // An archive of (name, content) entries; a name ending in '/' is a
    // folder entry.
    std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string path = m_top + "/test.zip";
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(archive, nullptr);
        for (const auto& [name, content] : entries) {
            if (!name.empty() && name.back() == '/') {
                EXPECT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
                continue;
            }
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
        }
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }

    std::string m_top;
    std::string m_save;
};

TEST_F(FileCommandsTest, EntriesLandInTheirFoldersAndEmptyEntriesAreNotWritten)
{
    const std::string zip =
        MakeArchive({{"maps/", ""}, {"maps/one.txt", "first"}, {"top.txt", "second"}, {"empty.txt", ""}});
    EXPECT_EQ(RoomCommand_Unzip(zip.c_str(), "unpacked"), 4);
    EXPECT_EQ(ReadFile(m_save + "/unpacked/maps/one.txt"), "first");
    EXPECT_EQ(ReadFile(m_save + "/unpacked/top.txt"), "second");
    EXPECT_FALSE(Exists(m_save + "/unpacked/empty.txt"));
    // Into the area's root.
    EXPECT_EQ(RoomCommand_Unzip(zip.c_str(), ""), 4);
    EXPECT_EQ(ReadFile(m_save + "/maps/one.txt"), "first");
}

TEST_F(FileCommandsTest, EntriesThatWouldLeaveTheDestinationAreRefusedAndTheRestExtracted)
{
    const std::string zip = MakeArchive({{"../escape.txt", "x"},
                                         {"../../outside.txt", "x"},
                                         {"/abs.txt", "x"},
                                         {"ok/../../up.txt", "x"},
                                         {"..\\back.txt", "x"},
                                         {"C:drive.txt", "x"},
                                         {"fine.txt", "kept"}});
    EXPECT_EQ(RoomCommand_Unzip(zip.c_str(), "dest"), 7);
    EXPECT_EQ(ReadFile(m_save + "/dest/fine.txt"), "kept");
    for (const char* path : {"/save/game/escape.txt", "/save/escape.txt", "/outside.txt", "/save/game/up.txt",
                             "/save/game/dest/up.txt", "/abs.txt", "/save/game/back.txt"})
        EXPECT_FALSE(Exists(m_top + path)) << path;
    EXPECT_FALSE(Exists("/abs.txt"));
    // Absolute names are refused, not re-rooted under the destination.
    EXPECT_FALSE(Exists(m_save + "/dest/abs.txt"));
    EXPECT_FALSE(Exists(m_save + "/dest/C:drive.txt"));
    // Nothing but the destination folder was made in the area.
    EXPECT_FALSE(Exists(m_save + "/dest/ok"));
}

TEST_F(FileCommandsTest, AFolderThatIsALinkOutOfTheAreaIsNotFollowed)
{
    ASSERT_EQ(mkdir((m_top + "/elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((m_save + "/dest").c_str(), 0777), 0);
    ASSERT_EQ(symlink((m_top + "/elsewhere").c_str(), (m_save + "/dest/link").c_str()), 0);
    ASSERT_EQ(symlink((m_top + "/elsewhere/target.txt").c_str(), (m_save + "/dest/file.txt").c_str()), 0);
    const std::string zip = MakeArchive({{"link/evil.txt", "x"}, {"file.txt", "x"}});
    EXPECT_EQ(RoomCommand_Unzip(zip.c_str(), "dest"), 2);
    EXPECT_FALSE(Exists(m_top + "/elsewhere/evil.txt"));
    EXPECT_FALSE(Exists(m_top + "/elsewhere/target.txt"));
}

TEST_F(FileCommandsTest, ZipUnzipFindsTheArchiveInTheSaveAreaAndExtractsIntoIt)
{
    const std::string zip = MakeArchive({{"level.txt", "data"}});
    ASSERT_EQ(rename(zip.c_str(), (m_save + "/pack.zip").c_str()), 0);
    RoomCommandFile_Register();
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("zip_unzip", &id));
    ScriptValue args[2];
    args[0].kind = KIND_UNDEFINED;
    args[1].kind = KIND_UNDEFINED;
    SetStringValue(&args[0], "pack.zip");
    SetStringValue(&args[1], "levels");
    ScriptValue result;
    BuiltinFunctions[id].routine(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.real, 1.0);
    EXPECT_EQ(ReadFile(m_save + "/levels/level.txt"), "data");
    // With one argument it reads nothing and leaves the result alone.
    result.real = -1.0;
    BuiltinFunctions[id].routine(&result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.real, -1.0);
    ReleaseValue(&args[0]);
    ReleaseValue(&args[1]);
    BuiltinFunction_FreeAll();
}

// An entry that claims more bytes than it holds is not written at all: the
// bytes it lacks would come from memory. Here the stored entries' sizes in
// both headers are raised to 1 GB over three bytes of data.
TEST_F(FileCommandsTest, AnEntryClaimingMoreThanItHoldsIsRefused)
{
    const std::string zip = MakeArchive({{"short.txt", "abc"}, {"whole.txt", "kept"}});
    std::string bytes = ReadFile(zip);
    const auto claim = [&bytes](size_t at) {
        const uint32_t size = 1u << 30;
        memcpy(&bytes[at], &size, 4);
    };
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    claim(22);
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    claim(central + 24);
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(RoomCommand_Unzip(zip.c_str(), "dest"), 2);
    EXPECT_FALSE(Exists(m_save + "/dest/short.txt"));
    EXPECT_EQ(ReadFile(m_save + "/dest/whole.txt"), "kept");
}

// One extraction writes at most the options file's "UnzipLimitMB"; the
// entries past it are left out, those that still fit are written.
TEST_F(FileCommandsTest, AnExtractionStopsAtItsLimit)
{
    IniFile* options = IniFile_InitEmpty();
    IniFile_SetText(options, "[DEFAULT]\nUnzipLimitMB=1\n");
    OptionsIniFile = options;
    const std::string big(600 << 10, 'a');
    const std::string zip = MakeArchive({{"one.bin", big}, {"two.bin", big}, {"small.txt", "s"}});
    EXPECT_EQ(RoomCommand_Unzip(zip.c_str(), ""), 3);
    OptionsIniFile = nullptr;
    IniFile_Free(options);
    EXPECT_EQ(ReadFile(m_save + "/one.bin").size(), big.size());
    EXPECT_FALSE(Exists(m_save + "/two.bin"));
    EXPECT_EQ(ReadFile(m_save + "/small.txt"), "s");
    // Without the setting the default is far above a game's files.
    EXPECT_EQ(RoomCommand_Unzip(zip.c_str(), "again"), 3);
    EXPECT_TRUE(Exists(m_save + "/again/two.bin"));
}

// The archive is read through the same rules as every file a script names:
// from the save area, else from the game's folder, never from outside both.
TEST_F(FileCommandsTest, ZipUnzipReadsNoArchiveOutsideTheSaveAreaAndTheGameFolder)
{
    const std::string game = m_top + "/game";
    ASSERT_EQ(mkdir(game.c_str(), 0777), 0);
    const std::string zip = MakeArchive({{"level.txt", "data"}});
    ASSERT_EQ(link(zip.c_str(), (game + "/shipped.zip").c_str()), 0);
    SaveArea_SetBundle(game.c_str());
    SaveArea_SetWorkingDirectory(game.c_str());
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(game.c_str()), 0);
    RoomCommandFile_Register();
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("zip_unzip", &id));
    auto unzip = [id](const std::string& name, const char* folder) {
        ScriptValue args[2];
        args[0].kind = KIND_UNDEFINED;
        args[1].kind = KIND_UNDEFINED;
        SetStringValue(&args[0], name.c_str());
        SetStringValue(&args[1], folder);
        ScriptValue result;
        result.kind = KIND_UNDEFINED;
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, 2, args);
        ReleaseValue(&args[0]);
        ReleaseValue(&args[1]);
        return result.real;
    };
    // test.zip lies in the folder above the game's.
    EXPECT_EQ(unzip("../test.zip", "a"), 0.0);
    EXPECT_EQ(unzip(zip, "b"), 0.0);
    EXPECT_FALSE(Exists(m_save + "/a"));
    EXPECT_FALSE(Exists(m_save + "/b"));
    EXPECT_EQ(unzip("shipped.zip", "c"), 1.0);
    EXPECT_EQ(ReadFile(m_save + "/c/level.txt"), "data");
    EXPECT_EQ(chdir(previous), 0);
    BuiltinFunction_FreeAll();
}

TEST_F(FileCommandsTest, AMissingArchiveGivesZero)
{
    EXPECT_EQ(RoomCommand_Unzip((m_top + "/none.zip").c_str(), "dest"), 0);
    EXPECT_FALSE(Exists(m_save + "/dest"));
}

// With the save area's root set, the whole-file reads and writes of the
// other layers (PNG files, data-structure files) land in it too.
TEST_F(FileCommandsTest, SaveFilesOfOtherLayersGoThroughTheSaveArea)
{
    EXPECT_TRUE(LoadSave_WriteSaveFile("shots/one.png", "png", 3));
    EXPECT_EQ(ReadFile(m_save + "/shots/one.png"), "png");
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile("shots/one.png", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size), "png");
    MemFree(bytes);
    EXPECT_FALSE(LoadSave_WriteSaveFile("../one.png", "png", 3));
    EXPECT_FALSE(Exists(m_top + "/save/one.png"));
    EXPECT_EQ(LoadSave_ReadSaveFile("/etc/hostname", &size), nullptr);
}

}  // namespace
