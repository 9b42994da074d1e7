// File-system built-ins (see FileSystemFunctions.h).
#include "platform/FileSystemFunctions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/Console.h"
#include "host/Directory.h"
#include "host/Execute.h"
#include "host/File.h"
#include "host/FileName.h"
#include "host/PathText.h"
#include "io/LoadSave.h"
#include "io/SaveArea.h"
#include "platform/CommandLine.h"
#include "platform/Window.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

// Gives scripts access to files, folders, file-name parts, other programs, the command line and
// the environment. Handlers that touch files first turn the script's name into a full path in the
// save area or the game's folder, then hand that path to the host layer. ExistingPath makes that
// choice for copying, attributes, opening documents and finding a bare name's folder, with the
// save area winning. The file search is the one state kept between calls: file_find_first fills
// it, file_find_next walks it and file_find_close empties it.
constexpr size_t kPathSize = 4096;

// The one file search of the game.
struct FileSearch {
    // The names are collected in full when the search starts, so stepping through them does not
    // read the folders again.
    std::vector<std::string> names;
    // Position of the name last handed out, or names.size() once the search has run out.
    size_t index = 0;
    bool active = false;
};
FileSearch s_search;

// The path of a name that exists in the save area, else of one that exists
// in the game's folder; false when it is in neither.
bool ExistingPath(const char* name, char* path)
{
    // Callers may pass a script's string unchecked; a null name counts as found nowhere.
    if (name == nullptr)
        return false;
    // A file or a folder counts. When the file test succeeds, the folder test is skipped and path
    // is still unfilled, so the path is built again in the return. The buffer must hold kPathSize
    // bytes, since a pointer parameter does not carry its size.
    if (LoadSave_SaveFileExists(name) || Directory_Exists(LoadSave_SavePath(path, kPathSize, name) ? path : nullptr))
        return LoadSave_SavePath(path, kPathSize, name);
    if (LoadSave_BundleFileExists(name) ||
        Directory_Exists(LoadSave_BundlePath(path, kPathSize, name) ? path : nullptr))
        return LoadSave_BundlePath(path, kPathSize, name);
    return false;
}

// Adds a name once, skipping the two folder entries. A file present in both the save area and the
// game's folder thus shows up once, at its first place in the list. Each addition compares with
// the names already kept, so the cost grows with the square of the list.
void FileFind_AddName(std::vector<std::string>& list, const std::string& name)
{
    if (name == "." || name == "..")
        return;
    for (const std::string& present : list)
        if (present == name)
            return;
    list.push_back(name);
}

// Also used to reset before a new search and at registration, so it must work when no search is
// open.
void FileFind_Close()
{
    s_search.names.clear();
    s_search.index = 0;
    s_search.active = false;
}

void F_FileExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    // The answer is the same whichever area holds the file, so the order of the two tests does not
    // matter. Folders are not asked about here.
    if (argCount >= 1)
        Result_SetReal(result, name != nullptr && (LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name)));
}

void F_FileDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    // Only the save area is consulted: a file found just in the game's folder gives 0 and stays.
    if (name != nullptr && LoadSave_SaveFileExists(name))
        Result_SetReal(result, LoadSave_DeleteSaveFile(name) ? 1 : 0);
}

void F_FileRename(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* from = GetArgString(args, 0);
    const char* to = GetArgString(args, 1);
    // The source must already be a file of the save area; a file of the game's folder cannot be
    // renamed.
    if (from == nullptr || to == nullptr || !LoadSave_SaveFileExists(from))
        return;
    char fromPath[kPathSize];
    char toPath[kPathSize];
    // The order matters: both paths are resolved before anything changes, and the target's folders
    // are made before the rename that needs them. The first failing step stops the rest and gives
    // 0.
    const bool renamed = LoadSave_SavePath(fromPath, sizeof fromPath, from) &&
                         LoadSave_SavePath(toPath, sizeof toPath, to) && LoadSave_CreateDirectories(toPath) &&
                         File_Rename(fromPath, toPath);
    Result_SetReal(result, renamed ? 1 : 0);
}

void F_FileCopy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Here 0 means success and -1 failure, unlike delete and rename, where 1 is success.
    Result_SetReal(result, -1);
    if (argCount < 2)
        return;
    const char* source = GetArgString(args, 0);
    const char* destination = GetArgString(args, 1);
    char path[kPathSize];
    size_t size = 0;
    // The source may come from either area, but the copy is written to the save area. This is how
    // a file of the game's folder gets a changeable copy.
    char* bytes = ExistingPath(source, path) ? LoadSave_ReadFile(path, &size) : nullptr;
    if (bytes == nullptr) {
        DebugConsole->Output("Unable to open source file %s\n", source != nullptr ? source : "");
        return;
    }
    const bool written = destination != nullptr && LoadSave_WriteSaveFile(destination, bytes, size);
    // Freed before the outcome is looked at, so both the failing and the successful way out
    // release the bytes.
    MemFree(bytes);
    if (!written) {
        DebugConsole->Output("Unable to open destination file %s\n", destination != nullptr ? destination : "");
        return;
    }
    Result_SetReal(result, 0);
}

void F_DirectoryExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* name = GetArgString(args, 0);
    char path[kPathSize];
    // One buffer serves both areas, since the save path has been tested before the game folder's
    // path overwrites it.
    const bool exists = name != nullptr && ((LoadSave_SavePath(path, sizeof path, name) && Directory_Exists(path)) ||
                                            (LoadSave_BundlePath(path, sizeof path, name) && Directory_Exists(path)));
    Result_SetReal(result, exists ? 1 : 0);
}

void F_DirectoryCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    char path[kPathSize];
    // Stays 0 when the name is null or has no save path, as well as when the folder cannot be
    // made.
    if (name != nullptr && LoadSave_SavePath(path, sizeof path, name))
        Result_SetReal(result, Directory_Create(path) ? 1 : 0);
}

void F_DirectoryDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    char path[kPathSize];
    if (name == nullptr || !LoadSave_SavePath(path, sizeof path, name))
        return;
    // The save folder itself is never destroyed: a name that folds to it
    // ("", ".", "a/..") would take every save of the game with it.
    std::string folder = path;
    // Both texts are stripped the same way before comparing, so a separator at the end of only one
    // cannot make the root look like another folder.
    std::string root = SaveArea_Root();
    Path_StripTrailingBackslash(folder);
    Path_StripTrailingBackslash(root);
    if (folder != root)
        Directory_Destroy(path);
}

void F_FileFindFirst(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set first, so a missing argument, a null mask or an empty search all answer with the empty
    // string.
    SetStringValue(result, "");
    if (argCount < 2)
        return;
    // Drops the names of an earlier search and puts index back to 0. It runs before the mask is
    // checked, so a null mask also ends the earlier search.
    FileFind_Close();
    const char* mask = GetArgString(args, 0);
    const uint32_t attributes = GetArgUInt32(args, 1);
    char savePattern[kPathSize] = "";
    char bundlePattern[kPathSize] = "";
    if (mask == nullptr)
        return;
    LoadSave_SavePath(savePattern, sizeof savePattern, mask);
    LoadSave_BundlePath(bundlePattern, sizeof bundlePattern, mask);
    std::vector<std::string> found;
    // Both areas are searched in one go with the script's attributes; the loop below then removes
    // the doubles.
    File_FindAll(found, savePattern, bundlePattern, attributes);
    for (const std::string& name : found)
        FileFind_AddName(s_search.names, name);
    // Leaves active false, so file_find_next answers with the empty string too.
    if (s_search.names.empty())
        return;
    s_search.active = true;
    // The index is still 0 from the reset, matching the name returned here.
    SetStringValue(result, s_search.names[0].c_str());
}

void F_FileFindNext(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    SetStringValue(result, "");
    // With 3 names, the calls after the first give names 1 and 2; the next finds 2 + 1 >= 3, sets
    // index to 3 and returns the empty string, as do later calls. Adding 1 to index, not
    // subtracting from size(), avoids wrapping below zero on an empty list.
    if (!s_search.active || s_search.index + 1 >= s_search.names.size()) {
        s_search.index = s_search.names.size();
        return;
    }
    ++s_search.index;
    SetStringValue(result, s_search.names[s_search.index].c_str());
}

void F_FileFindClose(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    FileFind_Close();
}

void F_FileAttributes(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    char path[kPathSize];
    // A name in neither area gives 0. When both areas have it, the attributes are those of the
    // save area's entry.
    Result_SetReal(result, ExistingPath(GetArgString(args, 0), path) ? File_GetAttributes(path) : 0);
}

void F_FilenameName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Works on the text alone: the file need not exist.
    if (argCount >= 1)
        SetStringValue(result, FileName_GetName(GetArgString(args, 0)).c_str());
}

// The folder part of a name: the text before its last separator, else the
// folder of the file it names in the save area or the game's folder.
std::string FolderOf(const char* name)
{
    std::string folder = FileName_GetDir(name);
    char path[kPathSize];
    // Only a name without a folder of its own reaches the disk. A bare name found in neither area
    // leaves the folder empty.
    if (folder.empty() && ExistingPath(name, path))
        folder = FileName_GetDir(path);
    return folder;
}

void F_FilenameDir(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* name = GetArgString(args, 0);
    if (name == nullptr) {
        ReportError("null string passed to filename_dir");
        return;
    }
    std::string folder = FolderOf(name);
    // Here the folder goes out without its ending separator; F_FilenamePath appends one instead.
    Path_StripTrailingBackslash(folder);
    SetStringValue(result, folder.c_str());
}

void F_FilenamePath(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* name = GetArgString(args, 0);
    if (name == nullptr) {
        ReportError("null string passed to filename_path");
        return;
    }
    std::string folder = FolderOf(name);
    // An empty folder stays empty: adding the separator would turn it into "/", the root of the
    // file system.
    if (!folder.empty())
        folder += "/";
    SetStringValue(result, folder.c_str());
}

void F_FilenameDrive(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, FileName_GetDrive(GetArgString(args, 0)).c_str());
}

void F_FilenameExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, FileName_GetExt(GetArgString(args, 0)).c_str());
}

void F_FilenameChangeExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Returns the changed text only; no file is renamed.
    if (argCount >= 2)
        SetStringValue(result, FileName_ChangeExt(GetArgString(args, 0), GetArgString(args, 1)).c_str());
}

void F_ExecuteProgram(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 3)
        return;
    const char* program = GetArgString(args, 0);
    // Window_ProcessMessages is handed over as a callback, keeping the host layer free of a direct
    // tie to the window. Success leaves the 0 set above.
    if (!ExecuteProgram(program, GetArgString(args, 1), GetArgBool(args, 2), Window_ProcessMessages)) {
        DebugConsole->Output("Cannot execute %s\n", program != nullptr ? program : "");
        Result_SetReal(result, -1);
    }
}

// An address of the kinds a document may be opened at.
bool IsOpenableAddress(const char* target)
{
    return strncmp(target, "http://", 7) == 0 || strncmp(target, "https://", 8) == 0 ||
           strncmp(target, "mailto:", 7) == 0;
}

void F_ExecuteShell(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    const char* target = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    if (target == nullptr)
        return;
    // A document opens only from the two areas; an address only when it is
    // http, https or mailto.
    char path[kPathSize];
    // Addresses are recognised first and skip the path lookup. For a document, opened points into
    // path, so the buffer must outlive the ExecuteShell call.
    const char* opened = IsOpenableAddress(target) ? target : ExistingPath(target, path) ? path : nullptr;
    if (opened == nullptr || !ExecuteShell(opened)) {
        DebugConsole->Output("Cannot execute %s\n", target);
        Result_SetReal(result, -1);
    }
}

void F_ParameterCount(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, CommandLine_ParameterCount());
}

void F_ParameterString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* word = argCount >= 1 ? CommandLine_Parameter(GetArgInt32(args, 0)) : nullptr;
    // An index without a word gives the empty string, so a script cannot tell it from an empty
    // parameter.
    SetStringValue(result, word != nullptr ? word : "");
}

void F_EnvironmentGetVariable(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    const char* value = name != nullptr ? getenv(name) : nullptr;
    // An unset variable and one set to nothing look alike to the script.
    SetStringValue(result, value != nullptr ? value : "");
}

}  // namespace

void FileSystemFunctions_Register()
{
    // Starts with no search open, so names from before a repeated registration cannot be stepped
    // through.
    FileFind_Close();
    static const BuiltinRow kRows[] = {
        {"file_exists", F_FileExists, 1, 0},
        {"file_delete", F_FileDelete, 1, 0},
        {"file_rename", F_FileRename, 2, 0},
        {"file_copy", F_FileCopy, 2, 0},
        {"directory_exists", F_DirectoryExists, 1, 0},
        {"directory_create", F_DirectoryCreate, 1, 0},
        {"directory_destroy", F_DirectoryDestroy, 1, 0},
        {"file_find_first", F_FileFindFirst, 2, 0},
        {"file_find_next", F_FileFindNext, 0, 0},
        {"file_find_close", F_FileFindClose, 0, 0},
        {"file_attributes", F_FileAttributes, 2, 0},
        {"filename_name", F_FilenameName, 1, 0},
        {"filename_path", F_FilenamePath, 1, 0},
        {"filename_dir", F_FilenameDir, 1, 0},
        {"filename_drive", F_FilenameDrive, 1, 0},
        {"filename_ext", F_FilenameExt, 1, 0},
        {"filename_change_ext", F_FilenameChangeExt, 2, 0},
        {"execute_program", F_ExecuteProgram, 3, 0},
        {"execute_shell", F_ExecuteShell, 2, 0},
        {"parameter_count", F_ParameterCount, 0, 0},
        {"parameter_string", F_ParameterString, 1, 0},
        {"environment_get_variable", F_EnvironmentGetVariable, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
