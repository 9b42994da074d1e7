// Files (see File.h).
#include "host/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/FileName.h"

namespace {

// The name comes separately because the hidden bit depends on it alone: a folder ".git" the
// process may not write gives 0x10 | 0x01 | 0x02 = 0x13.
uint32_t AttributesOf(const char* path, const struct stat& status, const std::string& name)
{
    uint32_t bits = 0;
    if (S_ISDIR(status.st_mode))
        bits |= FILE_ATTRIBUTE_DIRECTORY;
    if (access(path, W_OK) != 0)
        bits |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.')
        bits |= FILE_ATTRIBUTE_HIDDEN;
    return bits & FILE_ATTRIBUTE_MASK;
}

// Walks both texts together and recurses only at a '*', trying the rest of the pattern on each
// tail of the name. "a*c" on "abcc" fails at "bcc" and "cc", then matches at "c".
bool Match(const char* pattern, const char* name)
{
    while (*pattern != '\0') {
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            if (*pattern == '\0')
                return true;
            for (const char* rest = name; *rest != '\0'; ++rest)
                if (Match(pattern, rest))
                    return true;
            // Only the empty tail is left, and the pattern now starts with something other than
            // '*', so this answers false.
            return Match(pattern, "");
        }
        if (*name == '\0')
            return false;
        if (*pattern != '?' &&
            tolower(static_cast<unsigned char>(*pattern)) != tolower(static_cast<unsigned char>(*name)))
            return false;
        ++pattern;
        ++name;
    }
    return *name == '\0';
}

bool Taken(uint32_t attributes, uint32_t mask)
{
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return (mask & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Mask 0 or 0x10 takes every non-folder, whatever its bits. Mask 0x02 takes hidden ones only,
    // so a plain file with no bits is left out.
    if ((mask & ~FILE_ATTRIBUTE_DIRECTORY) == 0)
        return true;
    return (mask & attributes) != 0;
}

void FindIn(std::vector<std::string>& list, const std::string& pattern, uint32_t mask)
{
    if (pattern.empty())
        return;
    const std::string folder = FileName_GetDir(pattern.c_str());
    const std::string namePattern = FileName_GetName(pattern.c_str());
    DIR* directory = opendir(folder.empty() ? "/" : folder.c_str());
    if (directory == nullptr)
        return;
    while (const dirent* entry = readdir(directory)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0 ||
            !File_MatchPattern(namePattern.c_str(), entry->d_name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat status;
        // stat follows links, so a link whose target is gone is left out, as is an entry deleted
        // since it was read.
        if (stat(path.c_str(), &status) != 0)
            continue;
        if (Taken(AttributesOf(path.c_str(), status, entry->d_name), mask))
            list.emplace_back(entry->d_name);
    }
    closedir(directory);
}

}  // namespace

bool File_Exists(const char* path)
{
    struct stat status;
    // Pipes and sockets count as existing files; "/dev/null" does not.
    return path != nullptr && stat(path, &status) == 0 && !S_ISDIR(status.st_mode) && !S_ISCHR(status.st_mode) &&
           !S_ISBLK(status.st_mode);
}

uint32_t File_GetAttributes(const char* path)
{
    struct stat status;
    if (path == nullptr || stat(path, &status) != 0)
        return 0;
    return AttributesOf(path, status, FileName_GetName(path));
}

bool File_Rename(const char* from, const char* to)
{
    // RENAME_NOREPLACE makes the check for the new name and the rename one step, so a file created
    // in between is not overwritten.
    return from != nullptr && to != nullptr && renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}

bool File_MatchPattern(const char* pattern, const char* name)
{
    if (Match(pattern, name))
        return true;
    const size_t length = strlen(pattern);
    // "*.*" on "readme" fails above for want of a dot; here the stem "*" is tried instead and
    // matches.
    if (length >= 2 && strcmp(pattern + length - 2, ".*") == 0 && strchr(name, '.') == nullptr) {
        const std::string stem(pattern, length - 2);
        return Match(stem.c_str(), name);
    }
    return false;
}

void File_FindAll(std::vector<std::string>& list, const std::string& firstPattern, const std::string& secondPattern,
                  uint32_t mask)
{
    FindIn(list, firstPattern, mask);
    FindIn(list, secondPattern, mask);
}
