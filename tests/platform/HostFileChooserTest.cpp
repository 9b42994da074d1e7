// The desktop's file chooser as the program starts it: stand-in "zenity"
// scripts on PATH answer, and what comes back is the path as printed, a
// cancel, or word that there is no chooser to ask.
#include "host/HostFileChooser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "vm/MemoryManager.h"

namespace host_file_chooser_test {

namespace fs = std::filesystem;

class HostFileChooserTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "chooser-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        const char* path = getenv("PATH");
        m_path = path != nullptr ? path : "";
        setenv("PATH", m_dir.c_str(), 1);
    }

    void TearDown() override
    {
        setenv("PATH", m_path.c_str(), 1);
        fs::remove_all(m_dir);
    }

    // A stand-in chooser running the shell text.
    void Chooser(const std::string& body)
    {
        const fs::path script = fs::path(m_dir) / "zenity";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // The choice and the path handed back ("<null>" for none).
    std::pair<HostFileChoice, std::string> Ask()
    {
        char* path = reinterpret_cast<char*>(1);
        const HostFileChoice choice = HostFileChooser_Open(&path);
        std::string text = path != nullptr ? path : "<null>";
        MemFree(path);
        return {choice, text};
    }

    std::string m_dir;
    std::string m_path;
};

TEST_F(HostFileChooserTest, AnswersAsTheChooserDoes)
{
    const std::string longPath(5000, 'a');
    struct Row {
        const char* name;
        std::string body;
        HostFileChoice choice;
        std::string path;
    };
    const Row rows[] = {
        {"a path on its line", "echo /games/one.win", HOST_FILE_CHOSEN, "/games/one.win"},
        {"a path without its line break", "printf /games/one.win", HOST_FILE_CHOSEN, "/games/one.win"},
        {"asked for an existing file", "[ \"$*\" = --file-selection ] && echo ok", HOST_FILE_CHOSEN, "ok"},
        {"cancelled", "exit 1", HOST_FILE_CANCELLED, "<null>"},
        {"cancelled with output", "echo /games/one.win; exit 1", HOST_FILE_CANCELLED, "<null>"},
        {"an empty answer", "echo", HOST_FILE_CANCELLED, "<null>"},
        {"a zero byte in the answer", "printf '/games/a\\000b\\n'", HOST_FILE_CANCELLED, "<null>"},
        {"longer than a path", "echo " + longPath, HOST_FILE_CANCELLED, "<null>"},
        // The whole answer is read, so a chooser that says much still ends.
        {"a flood of output", "head -c 1000000 /dev/zero | tr '\\0' a; echo", HOST_FILE_CANCELLED, "<null>"},
        {"a chooser that fails", "exit 3", HOST_FILE_NO_CHOOSER, "<null>"},
        {"a chooser killed", "kill -9 $$", HOST_FILE_NO_CHOOSER, "<null>"},
    };
    // The flood row's commands come from the system's PATH.
    setenv("PATH", (m_dir + ":" + m_path).c_str(), 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Chooser(row.body);
        const auto [choice, path] = Ask();
        EXPECT_EQ(choice, row.choice);
        EXPECT_EQ(path, row.path);
    }
}

TEST_F(HostFileChooserTest, NoneInstalled)
{
    const auto [choice, path] = Ask();
    EXPECT_EQ(choice, HOST_FILE_NO_CHOOSER);
    EXPECT_EQ(path, "<null>");
}

}  // namespace host_file_chooser_test
