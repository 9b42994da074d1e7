// Every test process of the whole-program tests saves into a folder of its
// own: games never write into the user's ~/.local/share, and a test run in
// its own process beside the same test in the whole run never shares a save
// folder with it.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class PrivateSaveFolder {
public:
    PrivateSaveFolder()
    {
        char pattern[] = "/tmp/e2e-saves-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
    }
    // Also on exit() from inside a game run; a forked child leaves the
    // folder to the process that made it.
    ~PrivateSaveFolder()
    {
        if (m_folder.empty() || getpid() != m_owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    PrivateSaveFolder(const PrivateSaveFolder&) = delete;
    PrivateSaveFolder& operator=(const PrivateSaveFolder&) = delete;

private:
    pid_t m_owner = getpid();
    std::string m_folder;
};

const PrivateSaveFolder s_saveFolder;

}  // namespace
