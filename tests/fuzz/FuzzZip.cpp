// Fuzz target: zip extraction into the save area. The input is the archive;
// its entries go into a folder of the area. Whatever the archive claims,
// nothing lands outside the area and one extraction writes no more than its
// limit (set low here, so that the fuzzer does not fill the disk).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "data/Options.h"
#include "io/IniFile.h"
#include "io/SaveArea.h"
#include "room/RoomCommandFile.h"

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kLimitBytes = 4u << 20;

struct Place {
    fs::path top;
    fs::path area;
    fs::path archive;

    Place()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        top = pattern;
        area = top / "area";
        archive = top / "in.zip";
        fs::create_directories(area);
        SaveArea_SetRoot(area.c_str());
        IniFile* options = IniFile_InitEmpty();
        IniFile_SetText(options, "[DEFAULT]\nUnzipLimitMB=4\n");
        OptionsIniFile = options;
    }
    ~Place()
    {
        std::error_code error;
        fs::remove_all(top, error);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    static Place place;
    std::ofstream(place.archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    RoomCommand_Unzip(place.archive.c_str(), "out");
    uintmax_t written = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(place.area, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file(error))
            written += it->file_size(error);
    }
    if (written > kLimitBytes) {
        fprintf(stderr, "one extraction wrote %ju bytes past its limit\n", written);
        abort();
    }
    for (const auto& entry : fs::directory_iterator(place.top)) {
        if (entry.path() != place.area && entry.path() != place.archive) {
            fprintf(stderr, "%s was written outside the save area\n", entry.path().c_str());
            abort();
        }
    }
    fs::remove_all(place.area / "out", error);
    return 0;
}
