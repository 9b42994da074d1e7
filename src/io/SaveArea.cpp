// The save area (see SaveArea.h).
#include "io/SaveArea.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "vm/MemoryManager.h"

namespace {

char* s_root = nullptr;

// True when the path exists and is a symbolic link.
bool IsLink(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

void SaveArea_SetRoot(const char* root)
{
    MemFree(s_root);
    s_root = nullptr;
    if (root == nullptr || root[0] == '\0')
        return;
    const size_t length = strlen(root);
    const bool slash = root[length - 1] == '/';
    s_root = static_cast<char*>(MEM_ALLOC(length + 2));
    if (s_root == nullptr)
        FatalOutOfMemory(length + 2);
    memcpy(s_root, root, length);
    s_root[length] = '/';
    s_root[slash ? length : length + 1] = '\0';
}

const char* SaveArea_Root()
{
    return s_root != nullptr ? s_root : "";
}

bool SaveArea_NameAllowed(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\')
        return false;
    for (const char* p = name; *p != '\0';) {
        const size_t n = strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p += n;
        if (*p != '\0')
            ++p;
    }
    return true;
}

bool SaveArea_Resolve(const char* name, char* out, size_t size)
{
    if (s_root == nullptr || !SaveArea_NameAllowed(name))
        return false;
    const size_t rootLength = strlen(s_root);
    const size_t nameLength = strlen(name);
    if (rootLength + nameLength + 1 > size)
        return false;
    memcpy(out, s_root, rootLength);
    for (size_t i = 0; i <= nameLength; ++i)
        out[rootLength + i] = name[i] == '\\' ? '/' : name[i];
    // Every existing component below the root, the last one included.
    for (char* p = out + rootLength; *p != '\0'; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        const bool link = IsLink(out);
        *p = '/';
        if (link)
            return false;
    }
    return !IsLink(out);
}

bool SaveArea_WriteFile(const char* name, const void* data, size_t size)
{
    char path[1024];
    if (!SaveArea_Resolve(name, path, sizeof path))
        return false;
    mkdir(s_root, 0777);
    for (char* p = path + strlen(s_root); *p != '\0'; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        mkdir(path, 0777);
        const bool link = IsLink(path);
        *p = '/';
        if (link)
            return false;
    }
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
