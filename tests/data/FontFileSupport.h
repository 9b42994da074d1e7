// A working directory holding a copy of a Debian font file, so that fonts
// made from files find it the way a game finds its own files (by a relative
// name); it is the game's folder and save folder too. The previous directory
// comes back when it goes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "SaveAreaFolders.h"

constexpr const char* kDebianMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kDebianSansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontFileDirectory {
public:
    explicit FontFileDirectory(const char* source = kDebianMonoFont, const char* name = "mono.ttf")
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr)
            m_previous = cwd;
        char pattern[] = "/tmp/farvane-fonts-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        m_folder = pattern;
        std::error_code error;
        std::filesystem::copy_file(source, m_folder + "/" + name, error);
        if (error)
            ADD_FAILURE() << "the font " << source << " could not be copied (fonts-dejavu-core installed?)";
        if (chdir(m_folder.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << m_folder;
        m_areas = std::make_unique<SaveAreaFolders>(m_folder);
    }
    ~FontFileDirectory()
    {
        m_areas.reset();
        if (!m_previous.empty() && chdir(m_previous.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << m_previous;
        std::error_code error;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    FontFileDirectory(const FontFileDirectory&) = delete;
    FontFileDirectory& operator=(const FontFileDirectory&) = delete;

private:
    std::string m_previous;
    std::string m_folder;
    std::unique_ptr<SaveAreaFolders> m_areas;
};
