// Lexical path folding, shared by the path layer (LoadSave.h) and the host's
// absolute paths: a name is joined to a base folder and its "." and ".."
// components are folded as text, without asking the file system, so the
// result says where the name points before anything is opened.
#pragma once

#include <string>

// The absolute, folded form of name: a relative name is taken from base (an
// absolute folder); '/' separates components and so does '\' when
// backslashSeparates is set (a script's names may use either). "." and empty
// components are dropped, ".." removes the component before it and never
// climbs above the root. The result starts with '/' and has no trailing '/'
// ("/" for the root itself).
std::string PathFold_Absolute(const char* base, const char* name, bool backslashSeparates);

// The text of path after folder when path is folder itself or lies below it
// ("" for the folder itself, "a/b" for folder/a/b), else null. Both are
// folded absolute paths; folder may end with '/'. A folder matches only up to
// a separator: "/ws/123" holds "/ws/123/x" but not "/ws/1234".
const char* PathFold_Below(const char* path, const char* folder);
