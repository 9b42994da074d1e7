// The path layer and its whole-file helpers (see LoadSave.h).
#include "io/LoadSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/Console.h"
#include "io/FileWhitelist.h"
#include "io/PathFold.h"
#include "io/SaveArea.h"
#include "vm/MemoryManager.h"

namespace {

// The resolvers' own buffers: the longest path the system takes.
constexpr size_t kLoadSavePathSize = PATH_MAX;

std::string CurrentDirectory()
{
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string("/");
}

// The name made absolute against the current directory and folded.
std::string FullPath(const char* name, const std::string& cwd)
{
    return PathFold_Absolute(cwd.c_str(), name, true);
}

// The path with its links followed: the real path of its deepest existing
// folder or file, then the components that do not exist yet. False when a
// component exists but cannot be followed (a dangling or looping link, a
// file where a folder is needed, no access).
bool RealForm(const std::string& path, std::string* out)
{
    std::string head = path;
    std::string tail;
    for (;;) {
        char real[PATH_MAX];
        if (realpath(head.c_str(), real) != nullptr) {
            *out = real;
            if (!tail.empty()) {
                if (out->back() != '/')
                    *out += '/';
                *out += tail;
            }
            return true;
        }
        struct stat status;
        if (errno != ENOENT || lstat(head.c_str(), &status) == 0)
            return false;
        const size_t cut = head.rfind('/');
        if (cut == std::string::npos || head.size() <= 1)
            return false;
        tail = tail.empty() ? head.substr(cut + 1) : head.substr(cut + 1) + "/" + tail;
        head.resize(cut == 0 ? 1 : cut);
    }
}

// True when the path, with every link on it followed, still lies in the
// folder (whose own links are followed too).
bool StaysInside(const std::string& path, const char* folder)
{
    std::string realPath;
    std::string realFolder;
    return RealForm(path, &realPath) && RealForm(folder, &realFolder) &&
           PathFold_Below(realPath.c_str(), realFolder.c_str()) != nullptr;
}

// F's text after the current directory or the game working directory,
// whichever holds it (the longer folder when both do); null when neither.
const char* AfterCurrentOrWorking(const std::string& full, const std::string& cwd)
{
    const char* working = SaveArea_WorkingDirectory();
    const char* afterCurrent = PathFold_Below(full.c_str(), cwd.c_str());
    const char* afterWorking = working[0] != '\0' ? PathFold_Below(full.c_str(), working) : nullptr;
    if (afterCurrent == nullptr)
        return afterWorking;
    if (afterWorking == nullptr)
        return afterCurrent;
    // Both point into full: the later one follows the longer folder.
    return afterWorking > afterCurrent ? afterWorking : afterCurrent;
}

bool Deliver(char* destination, size_t size, const std::string& path)
{
    if (path.size() + 1 > size) {
        if (size > 0)
            destination[0] = '\0';
        return false;
    }
    memcpy(destination, path.c_str(), path.size() + 1);
    return true;
}

bool Refuse(char* destination, size_t size)
{
    if (size > 0)
        destination[0] = '\0';
    return false;
}

void RefuseSave(const std::string& full)
{
    DebugConsole->Output("Error! not allowing save with filename '%s'.", full.c_str());
}

// True for the save folder itself, which no destructive call may take.
bool IsSaveFolder(const char* path)
{
    const char* root = SaveArea_Root();
    const char* rest = root[0] != '\0' ? PathFold_Below(path, root) : nullptr;
    return rest != nullptr && rest[0] == '\0';
}

}  // namespace

bool LoadSave_BundlePath(char* destination, size_t size, const char* name)
{
    if (name == nullptr)
        return Refuse(destination, size);
    const std::string cwd = CurrentDirectory();
    const std::string full = FullPath(name, cwd);
    const char* bundle = SaveArea_Bundle();
    std::string result;
    if (bundle[0] != '\0') {
        if (PathFold_Below(full.c_str(), bundle) != nullptr)
            result = full;
        else if (const char* rest = AfterCurrentOrWorking(full, cwd))
            result = std::string(bundle) + rest;
    }
    if (result.empty() || !StaysInside(result, bundle)) {
        if (!FileWhitelist_Match(&BundleWhitelist, full.c_str()))
            return Refuse(destination, size);
        result = full;
    }
    return Deliver(destination, size, result);
}

namespace {

// The save resolver; a name chosen in a file dialog counts as whitelisted
// and is resolved without messages, as it will be once it is on the list.
bool ResolveSave(char* destination, size_t size, const char* name, bool chosen)
{
    if (name == nullptr)
        return Refuse(destination, size);
    const std::string cwd = CurrentDirectory();
    const std::string full = FullPath(name, cwd);
    const bool whitelisted = chosen || FileWhitelist_Match(&SaveWhitelist, full.c_str());
    const char* save = SaveArea_Root();
    const char* parent = SaveArea_ParentSaveFolder();
    std::string result;
    const char* area = save;
    if (save[0] != '\0') {
        if (PathFold_Below(full.c_str(), save) != nullptr)
            result = full;
        else if (const char* rest = AfterCurrentOrWorking(full, cwd))
            result = std::string(save) + rest;
    }
    if (result.empty() && parent[0] != '\0' && PathFold_Below(full.c_str(), parent) != nullptr) {
        result = full;
        area = parent;
    }
    if (!result.empty() && StaysInside(result, area)) {
        if (whitelisted && !chosen && area == save)
            DebugConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
        else if (whitelisted && !chosen)
            DebugConsole->Output("Warning! Save location - redirected to  parent app working dir: '%s'\n", save);
        return Deliver(destination, size, result);
    }
    if (whitelisted)
        return Deliver(destination, size, full);
    // Without a save folder nothing can be saved, whatever the name: that
    // is said once at start-up, not for every name.
    if (save[0] != '\0')
        RefuseSave(full);
    return Refuse(destination, size);
}

}  // namespace

bool LoadSave_SavePath(char* destination, size_t size, const char* name)
{
    return ResolveSave(destination, size, name, false);
}

bool LoadSave_ChosenSavePath(char* destination, size_t size, const char* name)
{
    return ResolveSave(destination, size, name, true);
}

bool LoadSave_ReadablePath(char* destination, size_t size, const char* name)
{
    if (LoadSave_SavePath(destination, size, name) && LoadSave_FileExistsAt(destination))
        return true;
    return LoadSave_BundlePath(destination, size, name);
}

FILE* LoadSave_FOpen(const char* path, const char* mode)
{
    char withCloseOnExec[16];
    if (path == nullptr || mode == nullptr ||
        snprintf(withCloseOnExec, sizeof withCloseOnExec, "%se", mode) >= static_cast<int>(sizeof withCloseOnExec))
        return nullptr;
    return fopen(path, withCloseOnExec);
}

char* LoadSave_ReadFile(const char* path, size_t* size)
{
    if (size != nullptr)
        *size = 0;
    FILE* file = LoadSave_FOpen(path, "rb");
    if (file == nullptr)
        return nullptr;
    setvbuf(file, nullptr, _IOFBF, 32 * 1024);
    char* block = nullptr;
    if (fseek(file, 0, SEEK_END) == 0) {
        const long length = ftell(file);
        if (length >= 0 && length < 0x7FFFFFF0L && fseek(file, 0, SEEK_SET) == 0) {
            block = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
            if (block != nullptr) {
                const size_t got = fread(block, 1, static_cast<size_t>(length), file);
                block[got] = '\0';
                if (size != nullptr)
                    *size = got;
            }
        }
    }
    fclose(file);
    return block;
}

char* LoadSave_ReadSaveFile(const char* name, size_t* size)
{
    char path[kLoadSavePathSize];
    if (!LoadSave_SavePath(path, sizeof path, name)) {
        if (size != nullptr)
            *size = 0;
        return nullptr;
    }
    return LoadSave_ReadFile(path, size);
}

char* LoadSave_ReadBundleFile(const char* name, size_t* size)
{
    char path[kLoadSavePathSize];
    if (!LoadSave_BundlePath(path, sizeof path, name)) {
        if (size != nullptr)
            *size = 0;
        return nullptr;
    }
    return LoadSave_ReadFile(path, size);
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size)
{
    char path[kLoadSavePathSize];
    if (!LoadSave_SavePath(path, sizeof path, name) || IsSaveFolder(path) || !LoadSave_CreateDirectories(path))
        return false;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    return close(fd) == 0 && done == size;
}

bool LoadSave_DeleteSaveFile(const char* name)
{
    char path[kLoadSavePathSize];
    return LoadSave_SavePath(path, sizeof path, name) && !IsSaveFolder(path) && unlink(path) == 0;
}

bool LoadSave_FileExistsAt(const char* path)
{
    const int fd = path != nullptr ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    struct stat status;
    const bool file = fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode);
    close(fd);
    return file;
}

bool LoadSave_SaveNameAllowed(const char* name)
{
    char path[kLoadSavePathSize];
    return LoadSave_SavePath(path, sizeof path, name);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[kLoadSavePathSize];
    return LoadSave_SavePath(path, sizeof path, name) && LoadSave_FileExistsAt(path);
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[kLoadSavePathSize];
    return LoadSave_BundlePath(path, sizeof path, name) && LoadSave_FileExistsAt(path);
}

bool LoadSave_CreateDirectories(const char* path)
{
    const char* last = path != nullptr ? strrchr(path, '/') : nullptr;
    if (last == nullptr)
        return true;
    std::string folder(path, static_cast<size_t>(last - path));
    // Each folder from the top down; one that exists already is fine as long
    // as it is a folder.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        struct stat status;
        if (stat(part.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            return false;
    }
    return true;
}
