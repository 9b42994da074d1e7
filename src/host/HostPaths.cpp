// Executable, user-data and absolute paths (see HostPaths.h).
#include "host/HostPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "io/PathFold.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

// Builds the paths the runtime starts from, each returned as a new memory-manager copy. Working
// buffers stay on the stack and only the finished text is copied, so a null comes back when a
// system lookup finds nothing.
char* HostPath_Executable()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return nullptr;
    // readlink writes no terminator, which is why one byte of the buffer was held back.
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
        // "/data//" becomes "/data"; the bound of 1 keeps a lone "/".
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
    // A home of "/" counts as empty, giving "/.local/share" and not "//.local/share".
    if (homeLength == 1 && home[0] == '/')
        homeLength = 0;
    // sizeof counts the suffix's terminator: "/home/a" needs 7 + 14 bytes.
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
    // An absolute path needs no working folder, so getcwd is skipped for it.
    if (path[0] != '/' && getcwd(cwd, sizeof cwd) == nullptr)
        return nullptr;
    return VM_StrDup(PathFold_Absolute(path[0] != '/' ? cwd : nullptr, path, false).c_str());
}

char* HostPath_DialogFont()
{
    return VM_StrDup("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}
