// The parts of a file name, as text: '\' and '/' both separate, and nothing
// is looked up on the file system. Multi-byte UTF-8 characters are never
// split (separators and dots are single bytes that never occur inside one).
#pragma once

#include <string>

// "C:" for "C:\dir\file"; empty when the name has no drive letter.
std::string FileName_GetDrive(const char* path);
// The text before the last separator; empty when there is none or it is the
// first character.
std::string FileName_GetDir(const char* path);
// The text after the last separator; the whole text when there is none.
std::string FileName_GetName(const char* path);
// From the last "." of the last component on, dot included; empty when that
// component has no dot ("C:\a.b\file" has none).
std::string FileName_GetExt(const char* path);
// The name with its extension (the last component's) replaced by ext as
// given ("a.b.txt" with ".png" gives "a.b.png"); a name without one gets
// "." and ext, or ext alone when ext is empty or starts with ".".
std::string FileName_ChangeExt(const char* path, const char* ext);
