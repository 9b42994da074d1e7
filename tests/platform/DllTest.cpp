// Library names resolve only to files of the game's folder: a Windows name
// to the shared object beside it, and never to the save area, an absolute
// path or a name that climbs out.
#include "platform/Dll.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/SaveArea.h"
#include "vm/ScriptValue.h"

namespace {

namespace fs = std::filesystem;

class LibraryNames : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dll-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = fs::canonical(pattern);
        fs::create_directories(m_root / "game" / "libs");
        fs::create_directories(m_root / "saves");
        for (const char* file : {"game/alpha.so", "game/libbeta.so", "game/gamma.dll", "game/libs/delta.so",
                                 "saves/alpha.so", "saves/only.so", "outside.so"})
            std::ofstream(m_root / file) << "x";
        // A link inside the game's folder that leads out of it.
        fs::create_symlink(m_root / "outside.so", m_root / "game" / "link.so");
        SaveArea_SetBundle((m_root / "game").c_str());
        SaveArea_SetRoot((m_root / "saves").c_str());
    }
    void TearDown() override
    {
        SaveArea_Clear();
        fs::remove_all(m_root);
    }

    std::string Resolve(const char* name)
    {
        char path[PATH_MAX];
        return DLL_ResolveLibrary(name, path, sizeof path) ? path : "refused";
    }

    fs::path m_root;
};

TEST_F(LibraryNames, ResolveInsideTheGamesFolderOnly)
{
    const std::string game = (m_root / "game").string();
    const std::string saved = (m_root / "saves" / "only.so").string();
    const std::string absolute = (m_root / "game" / "alpha.so").string();
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"alpha.dll", game + "/alpha.so"},
        {"ALPHA.DLL", "refused"},  // names are case-sensitive here
        {"beta.dll", game + "/libbeta.so"},
        {"gamma.dll", game + "/gamma.dll"},
        {"alpha.so", game + "/alpha.so"},
        {"libs\\delta.dll", game + "/libs/delta.so"},
        {"only.dll", "refused"},  // only in the save area
        {saved, "refused"},
        {absolute, "refused"},
        {"../outside.so", "refused"},
        {"libs/../alpha.so", "refused"},
        {"..\\outside.so", "refused"},
        {"C:\\game\\alpha.dll", "refused"},
        {"link.so", "refused"},
        {"", "refused"},
        {"missing.dll", "refused"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.name.c_str()), c.expected) << c.name;
}

// The save folder inside the game's folder is still the save area.
TEST_F(LibraryNames, TheSaveAreaInsideTheGamesFolderIsRefused)
{
    fs::create_directories(m_root / "game" / "saves");
    std::ofstream(m_root / "game" / "saves" / "epsilon.so") << "x";
    SaveArea_SetRoot((m_root / "game" / "saves").c_str());
    EXPECT_EQ(Resolve("saves/epsilon.so"), "refused");
}

// Definitions that break the limits are refused before any library is
// looked for, and a call of no definition leaves the number 0.
TEST_F(LibraryNames, DefinitionsOutsideTheLimitsAreRefused)
{
    const int32_t numbers[17] = {};
    int32_t oneString[5] = {0, 0, 1, 0, 0};
    EXPECT_EQ(DLL_Define("alpha.dll", "f", 0, 17, numbers, 0), -1);
    EXPECT_EQ(DLL_Define("alpha.dll", "f", 0, 5, oneString, 0), -1);
    // Not a shared object: the load fails.
    EXPECT_EQ(DLL_Define("alpha.dll", "f", 0, 0, numbers, 0), -1);
    ScriptValue result;
    SetStringValue(&result, "old");
    DLL_Call(0, 0, nullptr, &result);
    EXPECT_EQ(result.kind, static_cast<uint32_t>(KIND_NUMBER));
    EXPECT_EQ(result.real, 0.0);
    DLL_Call(-1, 0, nullptr, &result);
    EXPECT_EQ(result.real, 0.0);
    DLL_Reset();
}

}  // namespace
