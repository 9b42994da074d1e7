// Whole-file access in the save area or the working directory (see
// LoadSave.h).
#include "io/LoadSave.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "io/SaveArea.h"
#include "vm/MemoryManager.h"

namespace {

// The file at a path the caller has checked.
char* ReadWhole(const char* path, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    char* block = nullptr;
    if (fseek(file, 0, SEEK_END) == 0) {
        const long length = ftell(file);
        if (length >= 0 && length < 0x7FFFFFF0L && fseek(file, 0, SEEK_SET) == 0) {
            block = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
            if (block != nullptr) {
                const size_t got = fread(block, 1, static_cast<size_t>(length), file);
                block[got] = '\0';
                *size = got;
            }
        }
    }
    fclose(file);
    return block;
}

// Until start-up gives the save area its root, names are taken relative to
// the working directory.
bool HasSaveArea()
{
    return SaveArea_Root()[0] != '\0';
}

}  // namespace

char* LoadSave_ReadSaveFile(const char* name, size_t* size)
{
    *size = 0;
    if (!SaveArea_NameAllowed(name))
        return nullptr;
    if (!HasSaveArea())
        return ReadWhole(name, size);
    char path[1024];
    if (!SaveArea_Resolve(name, path, sizeof path))
        return nullptr;
    return ReadWhole(path, size);
}

char* LoadSave_ReadBundleFile(const char* name, size_t* size)
{
    *size = 0;
    return SaveArea_NameAllowed(name) ? ReadWhole(name, size) : nullptr;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size)
{
    if (!SaveArea_NameAllowed(name))
        return false;
    if (HasSaveArea())
        return SaveArea_WriteFile(name, data, size);
    // Missing folders of the name, each below the working directory.
    char path[1024];
    if (strlen(name) >= sizeof path)
        return false;
    strcpy(path, name);
    for (char* p = path; *p != '\0'; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        mkdir(path, 0777);
        *p = '/';
    }
    FILE* file = fopen(name, "wb");
    if (file == nullptr)
        return false;
    const bool ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}
