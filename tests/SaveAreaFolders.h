// For tests that read and write files in a folder of their own: while it
// lives, the path layer's save folder, bundle and working directory are all
// that folder (the current directory when none is given), as for a game run
// from its own folder with its saves beside it.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

#include "io/SaveArea.h"

class SaveAreaFolders {
public:
    explicit SaveAreaFolders(const std::string& folder = "")
    {
        char cwd[PATH_MAX];
        const std::string where = !folder.empty() ? folder : (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/");
        SaveArea_SetRoot(where.c_str());
        SaveArea_SetBundle(where.c_str());
        SaveArea_SetWorkingDirectory(where.c_str());
    }
    ~SaveAreaFolders() { SaveArea_Clear(); }
    SaveAreaFolders(const SaveAreaFolders&) = delete;
    SaveAreaFolders& operator=(const SaveAreaFolders&) = delete;
};
