// INI built-ins (see IniFunctions.h).
#include "io/IniFunctions.h"

#include <cstdio>
#include <cstdlib>

#include "io/IniFile.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ValueText.h"

namespace {

// Keeps at most one INI open for the script built-ins, which all work on this shared pointer. An
// open call first closes the INI before it, then loads a file or parses a string; the read, write,
// test and delete calls go through OpenIni, which reports an error when nothing is open. Changes
// stay in memory until CloseCurrent serialises the object, the step that also writes a changed
// file. The flush command described in IniFile.h is the exception.
IniFile* s_open = nullptr;

// The serialised text of the open INI (written when changed), which is then
// freed; null when none was open.
char* CloseCurrent()
{
    if (s_open == nullptr)
        return nullptr;
    // Must come before the free: serialising is what saves a changed object that has a file name.
    char* text = IniFile_Serialise(s_open);
    IniFile_Free(s_open);
    // Cleared so that a second close, or the one at shutdown, finds nothing open instead of a
    // freed object.
    s_open = nullptr;
    return text;
}

// The open INI, or null after the run-time error of a built-in that needs
// one.
IniFile* OpenIni(const char* error)
{
    if (s_open == nullptr)
        ReportRuntimeError(error, false);
    // Still null after a report, so callers test the result before using it.
    return s_open;
}

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

void F_IniOpenFromString(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    MemFree(CloseCurrent());
    s_open = IniFile_InitEmpty();
    IniFile_SetText(s_open, GetArgString(args, 0));
}

void F_IniOpen(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    // A missing name leaves the INI that is open now untouched.
    if (name == nullptr)
        return;
    // The old INI is written before the new one is read, so opening the same file again sees its
    // latest changes.
    MemFree(CloseCurrent());
    s_open = IniFile_Open(name, true);
}

void F_IniClose(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_TakeText(result, CloseCurrent());
}

void F_IniReadString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    IniFile* ini = argCount >= 3 ? OpenIni(kReadError) : nullptr;
    if (ini == nullptr)
        return;
    // Null as the default tells a missing key from an empty value: a stored empty text is returned
    // as it is.
    const char* value = IniFile_ReadString(ini, GetArgString(args, 0), GetArgString(args, 1), nullptr);
    if (value != nullptr) {
        SetStringValue(result, value);
        return;
    }
    // The script's default may be a value of another type, so it is turned into text in a new
    // block handed to the result.
    int32_t capacity = 0;
    char* start = nullptr;
    char* at = nullptr;
    AppendValueText(&at, &start, &capacity, &args[2]);
    Result_TakeText(result, start);
}

void F_IniReadReal(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // Taken before the check for an open INI, because the fallback is also the result after that
    // error.
    const double fallback = GetArgReal(args, 2);
    IniFile* ini = OpenIni(kReadError);
    const char* value =
        ini != nullptr ? IniFile_ReadString(ini, GetArgString(args, 0), GetArgString(args, 1), nullptr) : nullptr;
    // Only a missing key gives the fallback. strtod reads the leading number, so "12abc" gives 12
    // and "abc" gives 0.
    Result_SetReal(result, value != nullptr ? strtod(value, nullptr) : fallback);
}

void F_IniWriteString(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    IniFile* ini = argCount >= 3 ? OpenIni(kReadError) : nullptr;
    if (ini != nullptr)
        IniFile_WriteKey(ini, GetArgString(args, 0), GetArgString(args, 1), GetArgString(args, 2));
}

void F_IniWriteReal(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    IniFile* ini = argCount >= 3 ? OpenIni(kReadError) : nullptr;
    if (ini == nullptr)
        return;
    char text[256];
    // Six decimals are kept: 0.1234567 is stored as "0.123457", and 0.0000001 reads back as 0.
    snprintf(text, sizeof text, "%f", GetArgReal(args, 2));
    IniFile_WriteKey(ini, GetArgString(args, 0), GetArgString(args, 1), text);
}

void F_IniKeyExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    IniFile* ini = argCount >= 2 ? OpenIni(kReadError) : nullptr;
    if (ini != nullptr)
        Result_SetReal(result, IniFile_FindKey(ini, GetArgString(args, 0), GetArgString(args, 1)) != nullptr ? 1 : 0);
}

void F_IniSectionExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    IniFile* ini = argCount >= 1 ? OpenIni(kReadError) : nullptr;
    if (ini != nullptr)
        Result_SetReal(result, IniFile_FindSection(ini, GetArgString(args, 0)) != nullptr ? 1 : 0);
}

void F_IniKeyDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    IniFile* ini = argCount >= 2 ? OpenIni(kChangeError) : nullptr;
    if (ini != nullptr)
        IniFile_DeleteKey(ini, GetArgString(args, 0), GetArgString(args, 1));
}

void F_IniSectionDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    IniFile* ini = argCount >= 1 ? OpenIni(kChangeError) : nullptr;
    if (ini != nullptr)
        IniFile_DeleteSection(ini, GetArgString(args, 0));
}

}  // namespace

void IniFunctions_Register()
{
    // The row order sets the ids, so rows must not be rearranged. The first number matches the
    // argCount its handler requires.
    static const BuiltinRow kRows[] = {
        {"ini_open_from_string", F_IniOpenFromString, 1, 0},
        {"ini_open", F_IniOpen, 1, 0},
        {"ini_close", F_IniClose, 0, 0},
        {"ini_read_string", F_IniReadString, 3, 0},
        {"ini_read_real", F_IniReadReal, 3, 0},
        {"ini_write_string", F_IniWriteString, 3, 0},
        {"ini_write_real", F_IniWriteReal, 3, 0},
        {"ini_key_exists", F_IniKeyExists, 2, 0},
        {"ini_section_exists", F_IniSectionExists, 1, 0},
        {"ini_key_delete", F_IniKeyDelete, 2, 0},
        {"ini_section_delete", F_IniSectionDelete, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void IniFunctions_CloseOpen()
{
    MemFree(CloseCurrent());
}
