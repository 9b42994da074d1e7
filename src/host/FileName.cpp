// File-name parts (see FileName.h).
#include "host/FileName.h"

#include <cctype>
#include <cstring>

namespace {

// The index of the last separator, or npos.
size_t LastSeparator(const std::string& text)
{
    return text.find_last_of("\\/");
}

// The index of the last component's dot, or npos.
size_t ExtensionDot(const std::string& text)
{
    const size_t dot = text.rfind('.');
    const size_t separator = LastSeparator(text);
    // In "C:\a.b\file" the dot is at 4 and the last separator at 6, so the dot belongs to a folder
    // and does not count.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return std::string::npos;
    return dot;
}

}  // namespace

std::string FileName_GetDrive(const char* path)
{
    // The letter test comes first, so an empty path stops there and path[1] is read only after a
    // real character.
    if (path != nullptr && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return std::string(path, 2);
    return std::string();
}

std::string FileName_GetDir(const char* path)
{
    if (path == nullptr)
        return std::string();
    const std::string text = path;
    const size_t separator = LastSeparator(text);
    // "/file" and "file" both give an empty result; a caller that must tell them apart looks at
    // the first character, as Directory_Create does.
    return separator == std::string::npos || separator == 0 ? std::string() : text.substr(0, separator);
}

std::string FileName_GetName(const char* path)
{
    if (path == nullptr)
        return std::string();
    const std::string text = path;
    const size_t separator = LastSeparator(text);
    // A path ending in a separator gives an empty name, since substr may start at the very end.
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

std::string FileName_GetExt(const char* path)
{
    if (path == nullptr)
        return std::string();
    const std::string text = path;
    const size_t dot = ExtensionDot(text);
    return dot == std::string::npos ? std::string() : text.substr(dot);
}

std::string FileName_ChangeExt(const char* path, const char* ext)
{
    if (path == nullptr)
        return std::string();
    const std::string text = path;
    const std::string extension = ext != nullptr ? ext : "";
    const size_t dot = ExtensionDot(text);
    // No dot is added here: "a.txt" with "" gives "a" and with "png" gives "apng", while "a" with
    // "png" gives "a.png" below.
    if (dot != std::string::npos)
        return text.substr(0, dot) + extension;
    if (!extension.empty() && extension[0] != '.')
        return text + "." + extension;
    return text + extension;
}
