// A save folder and a game folder of their own for the file tests: the save
// area is <tmp>/save, the game's folder (bundle and working directory) is
// <tmp>/game, so a test sees which area a file was read from or written to.
// The process's current directory is left alone: relative names are taken
// from it and re-rooted into the areas.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/SaveArea.h"

class FileAreas {
public:
    FileAreas()
    {
        static int count = 0;
        m_root = std::filesystem::temp_directory_path() /
                 ("file_areas_" + std::to_string(getpid()) + "_" + std::to_string(++count));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "save");
        std::filesystem::create_directories(m_root / "game");
        SaveArea_SetRoot(Save().c_str());
        SaveArea_SetBundle(Game().c_str());
        SaveArea_SetWorkingDirectory(Game().c_str());
    }
    ~FileAreas()
    {
        SaveArea_Clear();
        std::filesystem::remove_all(m_root);
    }
    FileAreas(const FileAreas&) = delete;
    FileAreas& operator=(const FileAreas&) = delete;

    std::string Save() const { return (m_root / "save").string(); }
    std::string Game() const { return (m_root / "game").string(); }
    std::string Root() const { return m_root.string(); }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The file's bytes; "<none>" when it does not exist.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "<none>";
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_root;
};
