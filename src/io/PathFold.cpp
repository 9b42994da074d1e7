// Lexical path folding (see PathFold.h).
#include "io/PathFold.h"

#include <cstring>

namespace {

// Turns a name into an absolute path by text alone and tests whether one path lies under another.
// PathFold_Absolute starts from "/" and feeds the base and then the name through FoldInto, which
// appends one component at a time to the same string, so a ".." in the name can climb out of the
// base. PathFold_Below expects paths already in that folded form.
bool IsSeparator(char c, bool backslashSeparates)
{
    return c == '/' || (backslashSeparates && c == '\\');
}

// Appends the components of text to result, folding "." and "..".
void FoldInto(std::string* result, const char* text, bool backslashSeparates)
{
    const char* p = text;
    while (*p != '\0') {
        while (IsSeparator(*p, backslashSeparates))
            ++p;
        const char* start = p;
        while (*p != '\0' && !IsSeparator(*p, backslashSeparates))
            ++p;
        const auto length = static_cast<size_t>(p - start);
        if (length == 0 || (length == 1 && start[0] == '.'))
            continue;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            // Back to the separator before the last component; the root stays.
            const size_t cut = result->rfind('/');
            // "/a/b" is cut to "/a", "/a" to "/", and "/" stays as it is.
            result->resize(cut == 0 || cut == std::string::npos ? 1 : cut);
            continue;
        }
        if (result->size() > 1)
            *result += '/';
        result->append(start, length);
    }
}

}  // namespace

std::string PathFold_Absolute(const char* base, const char* name, bool backslashSeparates)
{
    std::string result = "/";
    if (name == nullptr)
        name = "";
    // The base is folded with '/' only, since a '\' can be part of a real folder name.
    if (!IsSeparator(name[0], backslashSeparates) && base != nullptr)
        FoldInto(&result, base, false);
    FoldInto(&result, name, backslashSeparates);
    return result;
}

const char* PathFold_Below(const char* path, const char* folder)
{
    size_t length = strlen(folder);
    while (length > 0 && folder[length - 1] == '/')
        --length;
    // The root holds every absolute path.
    if (length == 0)
        return path[0] == '/' ? path + 1 : nullptr;
    if (strncmp(path, folder, length) != 0)
        return nullptr;
    if (path[length] == '\0')
        return path + length;
    return path[length] == '/' ? path + length + 1 : nullptr;
}
