// Trailing separators (see PathText.h).
#include "host/PathText.h"

void Path_StripTrailingBackslash(std::string& path)
{
    if (path.size() >= 2 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
}
