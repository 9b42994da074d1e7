// Executable, user-data and absolute paths (see HostPaths.h).
#include "host/HostPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

char* HostPath_Executable()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return nullptr;
    buffer[length] = '\0';
    return VM_StrDup(buffer);
}

char* HostPath_UserDataFolder()
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    // A relative value is to be ignored, by the base-directory rules.
    if (dataHome != nullptr && dataHome[0] == '/') {
        char* folder = VM_StrDup(dataHome);
        size_t length = strlen(folder);
        while (length > 1 && folder[length - 1] == '/')
            folder[--length] = '\0';
        return folder;
    }
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0')
        return nullptr;
    static const char kSuffix[] = "/.local/share";
    size_t homeLength = strlen(home);
    while (homeLength > 1 && home[homeLength - 1] == '/')
        --homeLength;
    if (homeLength == 1 && home[0] == '/')
        homeLength = 0;
    auto* folder = static_cast<char*>(MEM_ALLOC(homeLength + sizeof kSuffix));
    if (folder == nullptr)
        return nullptr;
    memcpy(folder, home, homeLength);
    memcpy(folder + homeLength, kSuffix, sizeof kSuffix);
    return folder;
}

char* HostPath_Absolute(const char* path)
{
    if (path == nullptr)
        return nullptr;
    char cwd[PATH_MAX];
    const bool relative = path[0] != '/';
    if (relative && getcwd(cwd, sizeof cwd) == nullptr)
        return nullptr;
    const size_t cwdLength = relative ? strlen(cwd) : 0;
    const size_t pathLength = strlen(path);
    // The result is never longer than the joined text (plus the root).
    auto* result = static_cast<char*>(MEM_ALLOC(cwdLength + pathLength + 3));
    if (result == nullptr)
        return nullptr;
    size_t out = 0;
    result[out++] = '/';
    // Walk the working folder, then the path, one component at a time.
    const char* parts[2] = {relative ? cwd : "", path};
    for (const char* part : parts) {
        const char* p = part;
        while (*p != '\0') {
            while (*p == '/')
                ++p;
            const char* start = p;
            while (*p != '\0' && *p != '/')
                ++p;
            const size_t length = static_cast<size_t>(p - start);
            if (length == 0 || (length == 1 && start[0] == '.'))
                continue;
            if (length == 2 && start[0] == '.' && start[1] == '.') {
                // Back to the '/' before the last component; the root stays.
                while (out > 1 && result[out - 1] != '/')
                    --out;
                if (out > 1)
                    --out;
                continue;
            }
            if (out > 1)
                result[out++] = '/';
            memcpy(result + out, start, length);
            out += length;
        }
    }
    result[out] = '\0';
    return result;
}
