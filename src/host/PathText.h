// Trailing separators of path texts.
#pragma once

#include <string>

// Removes one trailing '\' or '/' from a text of at least two characters.
void Path_StripTrailingBackslash(std::string& path);
