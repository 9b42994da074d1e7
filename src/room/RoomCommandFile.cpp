// Zip extraction (see RoomCommandFile.h).
#include "room/RoomCommandFile.h"

#include <zip.h>

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "data/Options.h"
#include "ds/DsHelpers.h"
#include "io/IniFile.h"
#include "io/LoadSave.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

// The largest entry read into memory: sizes are the archive's own claim, and
// a block the memory manager cannot give would end the game, so a larger
// entry is refused like an unwritable one.
constexpr zip_uint64_t kMaxEntrySize = 256u << 20;
constexpr int kDefaultUnzipLimitMB = 1024;
constexpr zip_uint64_t kFirstReadBlock = 1u << 20;

// An entry name that would leave the destination: absolute (also with a
// drive letter) or with a ".." component.
bool EntryNameEscapes(const char* name)
{
    if (name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':'))
        return true;
    for (const char* p = name; *p != '\0';) {
        const size_t n = strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return true;
        p += n;
        if (*p != '\0')
            ++p;
    }
    return false;
}

// Reads the whole entry: null when it cannot be opened or allocated, or
// gives fewer bytes than it claims (an archive's sizes are its own claim,
// and what was never read must not reach the disk).
char* ReadEntry(zip_t* archive, const char* name, zip_uint64_t size)
{
    zip_file_t* file = zip_fopen(archive, name, ZIP_FL_NOCASE);
    if (file == nullptr)
        return nullptr;
    // The block grows with what is read, so that a claimed size is never
    // taken on trust.
    zip_uint64_t capacity = size < kFirstReadBlock ? size : kFirstReadBlock;
    char* bytes = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    zip_uint64_t done = 0;
    while (bytes != nullptr && done < size) {
        if (done == capacity) {
            capacity = capacity * 2 < size ? capacity * 2 : size;
            if (MEM_REALLOC_PTR(bytes, static_cast<size_t>(capacity)) == nullptr)
                break;
        }
        const zip_int64_t got = zip_fread(file, bytes + done, capacity - done);
        if (got <= 0)
            break;
        done += static_cast<zip_uint64_t>(got);
    }
    zip_fclose(file);
    if (done < size) {
        DebugConsole->Output("read underflow detected\n");
        MemFree(bytes);
        return nullptr;
    }
    return bytes;
}

// The most one extraction writes, in bytes: the options file's
// "UnzipLimitMB" under [DEFAULT], else 1 GB. An archive of a few bytes can
// claim, or inflate to, far more than a game's files need.
zip_uint64_t UnzipWriteLimit()
{
    const int megabytes = OptionsIniFile != nullptr
                              ? IniFile_ReadInt(OptionsIniFile, "DEFAULT", "UnzipLimitMB", kDefaultUnzipLimitMB)
                              : kDefaultUnzipLimitMB;
    return megabytes > 0 ? static_cast<zip_uint64_t>(megabytes) << 20 : 0;
}

}  // namespace

namespace {

void F_ZipUnzip(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* name = GetArgString(args, 0);
    const char* folder = GetArgString(args, 1);
    // The archive is found like every file a script reads: in the save area
    // when it is there, else in the bundle, and nowhere else.
    char path[4096];
    if (!LoadSave_ReadablePath(path, sizeof path, name)) {
        DebugConsole->Output("Unable to open %s for decompression\n", name != nullptr ? name : "");
        Result_SetReal(result, 0);
        return;
    }
    Result_SetReal(result, RoomCommand_Unzip(path, folder != nullptr ? folder : ""));
}

void F_LoadCsv(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    if (args[0].Kind() != KIND_STRING) {
        ReportRuntimeError("load_csv - parameter should be a filename", false);
        return;
    }
    Result_SetReal(result, LoadCSV(GetArgString(args, 0)));
}

}  // namespace

void RoomCommandFile_Register()
{
    static const BuiltinRow kRows[] = {
        {"zip_unzip", F_ZipUnzip, 2, 0},
        {"load_csv", F_LoadCsv, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}

int32_t RoomCommand_Unzip(const char* zipPath, const char* folder)
{
    zip_t* archive = zipPath != nullptr ? zip_open(zipPath, 0, nullptr) : nullptr;
    if (archive == nullptr) {
        DebugConsole->Output("Unable to open %s for decompression\n", zipPath != nullptr ? zipPath : "");
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    const zip_uint64_t limit = UnzipWriteLimit();
    zip_uint64_t written = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        zip_stat_t status;
        if (name == nullptr || zip_stat(archive, name, ZIP_FL_NOCASE, &status) != 0 ||
            (status.valid & ZIP_STAT_SIZE) == 0 || status.size == 0)
            continue;
        char target[1024];
        const bool fits = folder != nullptr && folder[0] != '\0'
                              ? snprintf(target, sizeof target, "%s/%s", folder, name) < static_cast<int>(sizeof target)
                              : snprintf(target, sizeof target, "%s", name) < static_cast<int>(sizeof target);
        if (status.size > limit - written) {
            DebugConsole->Output("UNZIP: %s would pass the extraction limit of %llu bytes\n", name,
                                 static_cast<unsigned long long>(limit));
            continue;
        }
        char* bytes = nullptr;
        if (fits && !EntryNameEscapes(name) && status.size <= kMaxEntrySize)
            bytes = ReadEntry(archive, name, status.size);
        if (bytes == nullptr || !LoadSave_WriteSaveFile(target, bytes, static_cast<size_t>(status.size)))
            DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
        else
            written += status.size;
        MemFree(bytes);
    }
    zip_close(archive);
    return static_cast<int32_t>(count);
}
