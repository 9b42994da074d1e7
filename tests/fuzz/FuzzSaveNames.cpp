// Fuzz target: file names through the save area. The input is a name (up
// to its first zero byte) and the bytes to write under it. A name the area
// takes resolves to a path inside it with no ".." component; a file written
// under it reads back the same; and nothing is written outside the area.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "io/LoadSave.h"
#include "io/SaveArea.h"
#include "vm/MemoryManager.h"

namespace {

namespace fs = std::filesystem;

struct Place {
    fs::path top;
    fs::path area;

    Place()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz-names-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        top = pattern;
        area = top / "save" / "game";
        fs::create_directories(area);
        // A link inside the area to outside it: names through it are refused.
        fs::create_directory_symlink(top, area / "out");
        SaveArea_SetRoot(area.c_str());
    }
    ~Place()
    {
        std::error_code error;
        fs::remove_all(top, error);
    }
};

void Fail(const char* what, const std::string& name)
{
    fprintf(stderr, "%s: \"%s\"\n", what, name.c_str());
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    static Place place;
    const size_t nameLength = strnlen(reinterpret_cast<const char*>(data), size);
    const std::string name(reinterpret_cast<const char*>(data), nameLength);
    const uint8_t* bytes = data + (nameLength < size ? nameLength + 1 : size);
    const size_t byteCount = static_cast<size_t>(data + size - bytes);

    char path[1024];
    const std::string root = SaveArea_Root();
    if (SaveArea_Resolve(name.c_str(), path, sizeof path)) {
        if (!SaveArea_NameAllowed(name.c_str()))
            Fail("a refused name resolved", name);
        const std::string resolved = path;
        if (resolved.compare(0, root.size(), root) != 0 || resolved.find("/../") != std::string::npos ||
            (resolved.size() >= 3 && resolved.compare(resolved.size() - 3, 3, "/..") == 0))
            Fail("a name resolved outside the area", name);
    }
    if (LoadSave_WriteSaveFile(name.c_str(), byteCount > 0 ? bytes : reinterpret_cast<const uint8_t*>(""),
                               byteCount)) {
        size_t length = 0;
        char* back = LoadSave_ReadSaveFile(name.c_str(), &length);
        if (back == nullptr || length != byteCount || memcmp(back, bytes, byteCount) != 0)
            Fail("a written file reads back otherwise", name);
        MemFree(back);
    }
    // Only the save folder, and nothing through the link.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(place.top, error)) {
        if (entry.path().filename() != "save")
            Fail("a file was written outside the area", name);
    }
    fs::remove_all(place.area, error);
    fs::create_directories(place.area, error);
    fs::create_directory_symlink(place.top, place.area / "out", error);
    return 0;
}
