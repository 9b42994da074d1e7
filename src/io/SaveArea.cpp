// The path layer's folders (see SaveArea.h).
#include "io/SaveArea.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "io/PathFold.h"

namespace {

// Holds the four folders as process-wide strings, each either empty or an absolute path ending in
// '/'. The setters share SetFolder, which clears first, so a null or empty text unsets the folder.
// The getters hand out the string's own memory, so a returned pointer is good only until that
// folder is set or cleared again.
std::string s_save;
std::string s_bundle;
std::string s_working;
std::string s_parentSave;

void SetFolder(std::string* folder, const char* text)
{
    folder->clear();
    if (text == nullptr || text[0] == '\0')
        return;
    char cwd[PATH_MAX];
    const char* base = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    *folder = PathFold_Absolute(base, text, false);
    // The root "/" already ends in a separator and gets no second one.
    if (folder->back() != '/')
        *folder += '/';
}

}  // namespace

void SaveArea_SetRoot(const char* folder)
{
    SetFolder(&s_save, folder);
}

const char* SaveArea_Root()
{
    return s_save.c_str();
}

void SaveArea_SetBundle(const char* folder)
{
    SetFolder(&s_bundle, folder);
}

const char* SaveArea_Bundle()
{
    return s_bundle.c_str();
}

void SaveArea_SetWorkingDirectory(const char* folder)
{
    SetFolder(&s_working, folder);
}

const char* SaveArea_WorkingDirectory()
{
    return s_working.c_str();
}

void SaveArea_SetParentSaveFolder(const char* folder)
{
    SetFolder(&s_parentSave, folder);
}

const char* SaveArea_ParentSaveFolder()
{
    return s_parentSave.c_str();
}

void SaveArea_Clear()
{
    for (std::string* folder : {&s_save, &s_bundle, &s_working, &s_parentSave})
        folder->clear();
}
