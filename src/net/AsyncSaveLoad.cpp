// Asynchronous buffer save and load groups (see AsyncSaveLoad.h).
#include "net/AsyncSaveLoad.h"

#include <cstring>
#include <string>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "ds/DsMap.h"
#include "io/LoadSave.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// Paths are built from the group name and the file name; longer ones are
// refused rather than cut.
constexpr size_t kGroupNameMax = 1024;
constexpr size_t kPathMax = 2048;

// The values set by buffer_async_group_option stay from one group to the next, except
// accountIndex, which the end of a group puts back to -1. Shutdown resets them all.
struct GroupOptions {
    std::string subtitle;
    std::string slotTitle;
    bool showDialog = false;
    // A folder inside the save area that the platform's save dialog would
    // use for its temporary files; the save area already holds it.
    std::string tempFolder;
    int32_t savePadIndex = 0;
    int32_t saveSlotSize = 0;
    int32_t outOfSpaceMessage = 0;
    int32_t accountIndex = -1;
};

// Non-null exactly while a group is open. The save and load calls test it to choose between
// queueing an entry and starting it at once.
char* s_groupName = nullptr;
// At most one of the two pending lists holds entries, since QueueArgs refuses a call while the
// other kind is waiting. AsyncSaveLoad_Start empties both.
AsyncSaveLoadEntry* s_pendingLoads = nullptr;
AsyncSaveLoadEntry* s_pendingSaves = nullptr;
GroupOptions s_options;

// Frees a whole list with the names and data blocks its entries own. The buffer of a load entry is
// only borrowed and is left alone; a null list is fine.
void FreeEntries(AsyncSaveLoadEntry* entry)
{
    while (entry != nullptr) {
        AsyncSaveLoadEntry* next = entry->next;
        MemFree(entry->fileName);
        MemFree(entry->data);
        delete entry;
        entry = next;
    }
}

// groupName + "/" + fileName; false when it does not fit.
bool GroupPath(const char* groupName, const char* fileName, std::string* path)
{
    if (strlen(groupName) >= kGroupNameMax)
        return false;
    *path = std::string(groupName) + "/" + fileName;
    // The joined path may have at most 2047 bytes, and the group name at most 1023.
    return path->size() < kPathMax;
}

// Presence is tested by reading the whole file and dropping the bytes at once, so each call costs
// a full read.
bool BundleHas(const char* name)
{
    size_t size = 0;
    char* bytes = LoadSave_ReadBundleFile(name, &size);
    MemFree(bytes);
    return bytes != nullptr;
}

// The file of a load: group/name from the save area, else from the game's
// folder; then the name alone, the same way. Null when none reads.
char* ReadForLoad(const char* groupName, const char* fileName, size_t* size)
{
    std::string path;
    // A path that is too long only skips the two group lookups; the file name alone is still tried
    // below.
    if (GroupPath(groupName, fileName, &path)) {
        if (char* bytes = LoadSave_ReadSaveFile(path.c_str(), size))
            return bytes;
        if (char* bytes = LoadSave_ReadBundleFile(path.c_str(), size))
            return bytes;
    }
    if (char* bytes = LoadSave_ReadSaveFile(fileName, size))
        return bytes;
    return LoadSave_ReadBundleFile(fileName, size);
}

// A save has one destination, group/name in the save area, without the fallbacks a load has. It
// writes the bytes copied when the call was made, so the buffer may be gone by now.
bool SaveEntry(const ASYNC_SAVE_LOAD_REQ_CONTEXT* request, const AsyncSaveLoadEntry* entry)
{
    std::string path;
    return GroupPath(request->groupName, entry->fileName, &path) &&
           LoadSave_WriteSaveFile(path.c_str(), entry->data, static_cast<size_t>(entry->size));
}

bool LoadEntry(const ASYNC_SAVE_LOAD_REQ_CONTEXT* request, const AsyncSaveLoadEntry* entry)
{
    // The buffer may have been freed since the load was queued, and its index given to another.
    // The index is therefore looked up again and must still give the same buffer, or the entry
    // fails before any file is read.
    Buffer_Standard* buffer = Buffer_Get(entry->bufferIndex);
    if (buffer == nullptr || buffer != entry->buffer)
        return false;
    size_t size = 0;
    char* bytes = ReadForLoad(request->groupName, entry->fileName, &size);
    // An empty file counts as a failed load, just like one that cannot be found.
    if (bytes == nullptr || size == 0) {
        MemFree(bytes);
        return false;
    }
    const int32_t end =
        Buffer_CopyMemoryToBuffer(buffer, reinterpret_cast<const uint8_t*>(bytes), static_cast<int32_t>(size), 0,
                                  entry->size, entry->offset, true, false, false);
    MemFree(bytes);
    return end >= 0;
}

// Pushes the entry on the front of the pending list.
void Push(AsyncSaveLoadEntry** list, AsyncSaveLoadEntry* entry)
{
    // The list runs newest first: queueing a and then b gives b, a, and AsyncSaveLoad_Process
    // works through the files in that order.
    entry->next = *list;
    *list = entry;
}

int32_t StartPending(uint8_t mode, const char* groupName, bool inGroup)
{
    AsyncSaveLoadEntry* entries = mode == ASYNC_LOAD ? s_pendingLoads : s_pendingSaves;
    return AsyncSaveLoad_Start(mode, entries, groupName, inGroup);
}

// Opens a group by storing its name; nothing starts until buffer_async_group_end. Groups do not
// nest, so a second begin is reported and the open group keeps its name.
void F_BufferAsyncGroupBegin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (s_groupName != nullptr) {
        ReportError("only one buffer group at a time");
        return;
    }
    const char* name = GetArgText(args, 0);
    // The name becomes the folder part of each entry's path in GroupPath, so a separator in it
    // would change the folder depth.
    if (strpbrk(name, " \t\r\n\\/") != nullptr) {
        ReportError("Group name should not contain whitespace or slash characters.");
        return;
    }
    s_groupName = VM_StrDup(name);
}

// Starts everything queued since the begin as one request and gives its id, or -1 when nothing was
// started. A group thus ends in a single event however many files it has.
void F_BufferAsyncGroupEnd(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, -1);
    if (s_groupName == nullptr) {
        ReportError("no matching buffer_group_begin");
        return;
    }
    if (s_pendingLoads != nullptr)
        Result_SetReal(result, StartPending(ASYNC_LOAD, s_groupName, true));
    else if (s_pendingSaves != nullptr)
        Result_SetReal(result, StartPending(ASYNC_SAVE, s_groupName, true));
    else
        ReportError("no content in group to save");
    s_options.accountIndex = -1;
    // Freed only after StartPending, which is given this pointer; the request keeps its own copy
    // of the name.
    MemFree(s_groupName);
    s_groupName = nullptr;
}

// The result is 1 only for subtitle, slottitle and showdialog. The other options give 0 even when
// their value is stored, so a 0 does not mean that the option was refused.
void F_BufferAsyncGroupOption(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 2)
        return;
    const char* option = GetArgText(args, 0);
    // A value that is not a string leaves text null, which clears the two title options to empty
    // and makes temprloc keep its old folder.
    const char* text = args[1].Kind() == KIND_STRING ? GetArgString(args, 1) : nullptr;
    if (strcmp(option, "subtitle") == 0) {
        s_options.subtitle = text != nullptr ? text : "";
        Result_SetReal(result, 1);
    } else if (strcmp(option, "slottitle") == 0) {
        s_options.slotTitle = text != nullptr ? text : "";
        Result_SetReal(result, 1);
    } else if (strcmp(option, "showdialog") == 0) {
        s_options.showDialog = GetArgBool(args, 1);
        Result_SetReal(result, 1);
    } else if (strcmp(option, "temprloc") == 0) {
        // Only a folder inside the save area is taken: anything else would
        // open more of the disk to the game's files.
        if (text != nullptr && *text != '\0' && LoadSave_SaveNameAllowed(text))
            s_options.tempFolder = text;
        else
            DebugConsole->Output("buffer_async_group_option: temprloc \"%s\" is not a folder in the save area\n",
                                 text != nullptr ? text : "");
    } else if (strcmp(option, "savepadindex") == 0) {
        s_options.savePadIndex = GetArgInt32(args, 1);
    } else if (strcmp(option, "saveslotsize") == 0) {
        s_options.saveSlotSize = GetArgInt32(args, 1);
    } else if (strcmp(option, "vita_outofspace_msg") == 0) {
        s_options.outOfSpaceMessage = GetArgInt32(args, 1);
    } else if (strcmp(option, "accountindex") == 0) {
        s_options.accountIndex = GetArgInt32(args, 1);
    } else {
        DebugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
}

// The common part of the two calls: the buffer of argument 0 and the file
// name of argument 1, or false after the report.
bool QueueArgs(const ScriptValue* args, const AsyncSaveLoadEntry* otherList, Buffer_Standard** buffer,
               const char** name)
{
    // otherList is the pending list of the opposite kind. The test comes first, so a mixed group
    // is reported before the buffer index is looked at.
    if (otherList != nullptr) {
        ReportError("mixing async save and loads in the same group");
        return false;
    }
    const int32_t index = GetArgInt32(args, 0);
    *buffer = Buffer_Get(index);
    if (*buffer == nullptr) {
        ReportError("Illegal Buffer Index %d", index);
        return false;
    }
    *name = GetArgString(args, 1);
    if (*name == nullptr)
        *name = "";
    return true;
}

// The bytes are copied during the call, so later changes to the buffer do not reach the file. Only
// the writing waits for the per-frame pass.
void F_BufferSaveAsync(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 4)
        return;
    Buffer_Standard* buffer = nullptr;
    const char* name = nullptr;
    if (!QueueArgs(args, s_pendingLoads, &buffer, &name))
        return;
    const int32_t offset = GetArgInt32(args, 2);
    int32_t length = 0;
    // The range is clamped into the written part of the buffer, as
    // buffer_save_ext clamps it.
    uint8_t* data = buffer->CopyRange(offset, GetArgInt32(args, 3), &length);
    // The entry owns the copied name and data. It carries index -1 and no buffer, since SaveEntry
    // needs neither, and its length is the clamped one that CopyRange gave.
    Push(&s_pendingSaves, new AsyncSaveLoadEntry{nullptr, -1, nullptr, VM_StrDup(name), data, length, offset});
    // With no group open the list holds just this entry, and it starts at once under the folder
    // "default".
    if (s_groupName == nullptr)
        Result_SetReal(result, StartPending(ASYNC_SAVE, "default", false));
}

// Nothing is read here: the entry keeps both the buffer's index and its pointer, which LoadEntry
// compares when the file is read. The buffer must stay alive until then for the load to succeed.
void F_BufferLoadAsync(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 4)
        return;
    Buffer_Standard* buffer = nullptr;
    const char* name = nullptr;
    if (!QueueArgs(args, s_pendingSaves, &buffer, &name))
        return;
    Push(&s_pendingLoads, new AsyncSaveLoadEntry{nullptr, GetArgInt32(args, 0), buffer, VM_StrDup(name), nullptr,
                                                 GetArgInt32(args, 3), GetArgInt32(args, 2)});
    if (s_groupName == nullptr)
        Result_SetReal(result, StartPending(ASYNC_LOAD, "default", false));
}

}  // namespace

// The base constructor links the record at the head of the request list, from where the per-frame
// pass calls perFrame. There is no clean-up callback, because the destructor frees the entries and
// the group name.
ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncSaveLoadEntry* list, const char* group, uint8_t kind,
                                                         bool grouped)
    : HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoad_Complete, nullptr, nullptr, false), entries(list),
      groupName(VM_StrDup(group)), mode(kind), inGroup(grouped)
{
    perFrame = AsyncSaveLoad_Process;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    FreeEntries(entries);
    MemFree(groupName);
}

// Takes ownership of the entries: they pass to the new record, or are freed here when the group is
// refused with -1. The pending lists are cleared first so that no freed or handed-over entry stays
// reachable through them.
int32_t AsyncSaveLoad_Start(uint8_t mode, AsyncSaveLoadEntry* entries, const char* groupName, bool inGroup)
{
    s_pendingLoads = nullptr;
    s_pendingSaves = nullptr;
    // Only a load group of two or more files is checked, so a single load and every save skip the
    // extra reads.
    if (mode == ASYNC_LOAD && entries != nullptr && entries->next != nullptr) {
        int32_t count = 0;
        int32_t inBundle = 0;
        for (const AsyncSaveLoadEntry* entry = entries; entry != nullptr; entry = entry->next) {
            DebugConsole->Output("LOAD: checking file %s\n", entry->fileName);
            ++count;
            if (BundleHas(entry->fileName))
                ++inBundle;
        }
        DebugConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, inBundle);
        // Of three files, none or all three in the bundle is accepted, while one or two refuses
        // the group. The check uses the bare file names, without the group folder.
        if (inBundle != 0 && inBundle != count) {
            ReportError("Do not mix buffer loads from bundle and savedata in one group.");
            FreeEntries(entries);
            return -1;
        }
    }
    return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(entries, groupName, mode, inGroup))->id;
}

// Does all the file work of the group in one call, on the thread that runs the pass. The pass
// reads the status right after this call, so the event follows in the same visit to the record.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* base)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (request->status.load() == ASYNC_FINISHED)
        return;
    for (const AsyncSaveLoadEntry* entry = request->entries; entry != nullptr; entry = entry->next) {
        const bool ok = request->mode == ASYNC_SAVE ? SaveEntry(request, entry) : LoadEntry(request, entry);
        // One failure marks the whole group as failed, but the remaining entries are still tried.
        if (!ok)
            request->success = 0;
    }
    request->status.store(ASYNC_FINISHED);
}

// Reports the group as a whole: "status" is 0 if any file failed, and "id" is the number the
// starting call returned. The pass destroys the map after the event.
int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* base, void*, int32_t* mapId)
{
    const auto* request = static_cast<const ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    *mapId = DsMap_CreateWithEntries(3, "id", static_cast<double>(request->id), nullptr, "status",
                                     static_cast<double>(request->success), nullptr, "error",
                                     static_cast<double>(request->error), nullptr);
    return ASYNC_EV_SAVE_LOAD;
}

void AsyncSaveLoad_RegisterFunctions()
{
    static const BuiltinRow kRows[] = {
        {"buffer_save_async", F_BufferSaveAsync, 4, 0},
        {"buffer_load_async", F_BufferLoadAsync, 4, 0},
        {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, 0},
        {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0, 0},
        {"buffer_async_group_option", F_BufferAsyncGroupOption, 2, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

// Drops what was queued in a group that never ended. Groups already started belong to their
// records, which Async_Shutdown deletes after this call. The pointers are cleared so that a
// repeated call finds nothing to free.
void AsyncSaveLoad_Shutdown()
{
    FreeEntries(s_pendingLoads);
    FreeEntries(s_pendingSaves);
    s_pendingLoads = nullptr;
    s_pendingSaves = nullptr;
    MemFree(s_groupName);
    s_groupName = nullptr;
    s_options = GroupOptions();
}
