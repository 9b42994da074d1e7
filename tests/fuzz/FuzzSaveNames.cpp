// Fuzz target: file names through the save area. The input is a name (up
// to its first zero byte) and the bytes to write under it. A name the save
// area takes resolves to a path inside the save folder, one the bundle takes
// to a path inside the bundle; a file written under the name reads back the
// same; and nothing is written outside the save folder (a link in it points
// out of it, so that a name through the link is refused).
#include <stdlib.h>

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
    fs::path bundle;

    Place()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz-names-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        top = pattern;
        area = top / "save" / "game";
        bundle = top / "bundle";
        fs::create_directories(bundle);
        Reset();
        SaveArea_SetRoot(area.c_str());
        SaveArea_SetBundle(bundle.c_str());
        SaveArea_SetWorkingDirectory(bundle.c_str());
    }
    ~Place()
    {
        SaveArea_Clear();
        std::error_code error;
        fs::remove_all(top, error);
    }
    // An empty save folder holding only the link out of it.
    void Reset()
    {
        std::error_code error;
        fs::remove_all(area, error);
        fs::create_directories(area, error);
        fs::create_directory_symlink(top, area / "out", error);
    }
};

void Fail(const char* what, const std::string& name)
{
    fprintf(stderr, "%s: \"%s\"\n", what, name.c_str());
    abort();
}

bool Inside(const char* path, const char* folder)
{
    const size_t n = strlen(folder);
    return strncmp(path, folder, n) == 0 && strstr(path + n, "/../") == nullptr;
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
    if (LoadSave_SavePath(path, sizeof path, name.c_str()) && !Inside(path, SaveArea_Root()))
        Fail("a name resolved outside the save folder", name);
    if (LoadSave_BundlePath(path, sizeof path, name.c_str()) && !Inside(path, SaveArea_Bundle()))
        Fail("a name resolved outside the bundle", name);
    static const uint8_t kNothing = 0;
    if (LoadSave_WriteSaveFile(name.c_str(), byteCount > 0 ? bytes : &kNothing, byteCount)) {
        size_t length = 0;
        char* back = LoadSave_ReadSaveFile(name.c_str(), &length);
        if (back == nullptr || length != byteCount || memcmp(back, bytes, byteCount) != 0)
            Fail("a written file reads back otherwise", name);
        MemFree(back);
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(place.top, error)) {
        if (entry.path().filename() != "save" && entry.path().filename() != "bundle")
            Fail("a file was written outside the save folder", name);
    }
    if (!fs::is_empty(place.bundle, error))
        Fail("a file was written into the bundle", name);
    place.Reset();
    return 0;
}
