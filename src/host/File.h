// Files on the host's file system: existence, attributes, renaming and the
// search behind the file-finding built-ins.
//
// Attributes are the bits scripts know (read-only 1, hidden 2, system 4,
// folder 16, archive 32, every result masked with 0x37), made from what the
// system keeps: folder from the entry's type, read-only when the process
// may not write it, hidden for a name that starts with "."; system and
// archive are never set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_MASK = 0x37;

// True when the path exists and is neither a folder nor a device.
bool File_Exists(const char* path);
// The attribute bits of the path; 0 when it does not exist.
uint32_t File_GetAttributes(const char* path);
// Renames a file; false when the new name exists already or the rename
// fails.
bool File_Rename(const char* from, const char* to);
// True when the name matches the pattern: "*" any run, "?" one character,
// letters compared without case, and a pattern ending in ".*" also matching
// a name without a dot ("*.*" matches every name).
bool File_MatchPattern(const char* pattern, const char* name);
// Appends the names (no folder) of the entries that match each pattern (a
// folder, '/', a name pattern), the first pattern's first; an empty pattern
// is skipped. An entry is taken when it is a folder and the mask has the
// folder bit; when it is not a folder and the mask has no other bit than
// the folder bit; or when it shares a bit of the mask. A name found under
// both patterns is appended twice. "." and ".." are never listed.
void File_FindAll(std::vector<std::string>& list, const std::string& firstPattern, const std::string& secondPattern,
                  uint32_t mask);
