// Path whitelists (see FileWhitelist.h).
#include "io/FileWhitelist.h"

#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

// Keeps two process-wide linked lists of admitted paths and answers whether a given path is on
// one. FileWhitelist_Add allocates an entry and its own copy of the path and pushes it at the
// front; the lookups walk from there, stop at the first hit and leave the list unchanged. Each
// entry therefore owns two allocations, and FileWhitelist_Free gives back both.
FileWhitelist BundleWhitelist;
FileWhitelist SaveWhitelist;

namespace {

bool PrefixHolds(const char* entry, const char* path)
{
    const size_t length = strlen(entry);
    if (length == 0)
        return true;
    if (strncmp(path, entry, length) != 0)
        return false;
    // The compare above matched length characters, so path[length] is at worst the terminator and
    // can be read.
    return entry[length - 1] == '/' || path[length] == '\0' || path[length] == '/';
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b))
            return false;
    }
    // Equal only when both texts ended together: "ab" against "abc" leaves '\0' against 'c' and
    // fails.
    return *a == *b;
}

}  // namespace

void FileWhitelist_Add(FileWhitelist* list, const char* path, bool prefix)
{
    auto* entry = static_cast<FileWhitelistEntry*>(MEM_ALLOC(sizeof(FileWhitelistEntry)));
    if (entry == nullptr)
        FatalOutOfMemory(sizeof(FileWhitelistEntry));
    entry->next = list->first;
    entry->path = VM_StrDup(path != nullptr ? path : "");
    entry->prefix = prefix;
    list->first = entry;
}

bool FileWhitelist_ContainsPrefix(const FileWhitelist* list, const char* path)
{
    for (const FileWhitelistEntry* entry = list->first; entry != nullptr; entry = entry->next) {
        if (entry->prefix && PrefixHolds(entry->path, path))
            return true;
    }
    return false;
}

bool FileWhitelist_Match(const FileWhitelist* list, const char* path)
{
    for (const FileWhitelistEntry* entry = list->first; entry != nullptr; entry = entry->next) {
        if (entry->prefix ? PrefixHolds(entry->path, path) : SameIgnoringAsciiCase(entry->path, path))
            return true;
    }
    return false;
}

void FileWhitelist_Free(FileWhitelist* list)
{
    while (FileWhitelistEntry* entry = list->first) {
        list->first = entry->next;
        MemFree(entry->path);
        MemFree(entry);
    }
}
