// Folders (see Directory.h).
#include "host/Directory.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/FileName.h"
#include "host/PathText.h"

// Creates, tests and deletes folders. Directory_Create recurses up to the nearest folder that
// exists and makes the missing ones on the way back down. Directory_Destroy walks the tree twice,
// first opening up permissions, then deleting contents before their folder.
bool Directory_CreateOne(const char* path)
{
    return mkdir(path, 0777) == 0;
}

bool Directory_Exists(const char* path)
{
    struct stat status;
    return path != nullptr && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool Directory_Create(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::string folder = path;
    Path_StripTrailingBackslash(folder);
    if (folder == "/" || Directory_Exists(folder.c_str()))
        return true;
    const std::string parent = FileName_GetDir(folder.c_str());
    // "/a" has an empty parent too, but its leading '/' lets it through to be made directly under
    // the root.
    if (parent.empty() && folder[0] != '/')
        return false;
    if (!parent.empty() && !Directory_Create(parent.c_str()))
        return false;
    // EEXIST counts as success when another process made the folder after the check above.
    return Directory_CreateOne(folder.c_str()) || (errno == EEXIST && Directory_Exists(folder.c_str()));
}

namespace {

// Each entry after its contents (FTW_DEPTH), links as links (FTW_PHYS).
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    const int result = type == FTW_DP ? rmdir(path) : unlink(path);
    // A non-zero answer stops nftw and becomes its result, so 0 means every removal worked.
    return result == 0 ? 0 : 1;
}

// A folder the walk cannot read or change is opened to its owner first.
int OpenUp(const char* path, const struct stat* status, int type, struct FTW*)
{
    if (type == FTW_D || type == FTW_DNR)
        chmod(path, (status->st_mode & 07777) | S_IRWXU);
    return 0;
}

}  // namespace

bool Directory_Destroy(const char* path)
{
    struct stat status;
    if (path == nullptr || lstat(path, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // Removing an entry needs write permission on the folder that holds it, hence this pass before
    // the deleting one.
    nftw(path, OpenUp, 16, FTW_PHYS);
    return nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}
