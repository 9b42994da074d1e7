// The map built-ins. Every one but the secure save and load holds DsMutex
// for its whole run, error reports included, since maps are also built and
// read off the main thread.
#include "ds/DsFunctions.h"
#include "ds/DsIdArgs.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "ds/SecureMap.h"
#include "io/LoadSave.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

using namespace ds_fn;

namespace {

// Turns the id at args[index] into a map pointer. An id that names no map is reported through
// NoStructure and comes back as null, so callers only test the pointer and leave. The pointer may
// be used only while the caller holds DsMutex: DsMap_Destroy deletes the map under that lock,
// possibly from another thread.
CDS_Map* ArgMap(ScriptValue* args, int index)
{
    CDS_Map* map = DsMaps.Get(GetArgInt32(args, index));
    if (map == nullptr)
        NoStructure();
    return map;
}

void F_DsMapCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // DsMap_Create takes the same lock again further down, so DsMutex has to let one thread hold
    // it twice.
    DsMutexGuard lock;
    // The bucket count is optional. The map's constructor then adjusts it: 100 becomes 128
    // buckets, 0 becomes 1.
    const int32_t buckets = argCount == 1 ? GetArgInt32(args, 0) : DS_MAP_DEFAULT_BUCKETS;
    Result_SetReal(result, DsMap_Create(buckets));
}

void F_DsMapDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 1))
        return;
    const int32_t id = GetArgInt32(args, 0);
    // Only an id outside the table is reported here. For an id in range that has no map,
    // DsMap_Destroy gets null and returns without a report, unlike the functions that go through
    // ArgMap.
    if (id < 0 || id >= DsMaps.count) {
        NoStructure();
        return;
    }
    DsMap_Destroy(id);
}

void F_DsMapClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        m->Clear();
}

void F_DsMapCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (HasArgs(argCount, 2))
        CopyPair(DsMaps, args);
}

void F_DsMapSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 1))
        return;
    // No default is written beforehand, so with an id that names no map the result keeps whatever
    // the caller put there.
    if (CDS_Map* m = ArgMap(args, 0))
        Result_SetReal(result, m->Size());
}

void F_DsMapEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        Result_SetReal(result, m->Empty() ? 1.0 : 0.0);
}

void F_DsMapAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    // Set first, so a missing argument or an unknown map gives 0, the same answer as a key that
    // was already present.
    Result_SetReal(result, 0.0);
    if (!HasArgs(argCount, 3))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        Result_SetReal(result, m->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

void F_DsMapSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 3))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        m->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPre(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 3))
        return;
    // The result is the value argument itself, copied before the map is looked up, so it is filled
    // in even when the id names no map.
    CopyOut(result, &args[2], false);
    if (CDS_Map* m = ArgMap(args, 0))
        m->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPost(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 3))
        return;
    // Here the result comes out of Set through its last parameter, so nothing is written to it
    // when the id names no map.
    if (CDS_Map* m = ArgMap(args, 0))
        m->Set(&args[1], &args[2], result);
}

// Stores a child id under a key with the child's mark, and makes the map its
// owner. The child must exist and must not be the map or one of its owners.
template <uint32_t Mark, bool Replace>
void F_DsMapNested(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    Result_SetReal(result, 0.0);
    if (!HasArgs(argCount, 3))
        return;
    // The id is kept beside the pointer because the check for replacing a map with itself compares
    // ids.
    const int32_t mapId = GetArgInt32(args, 0);
    CDS_Map* m = ArgMap(args, 0);
    if (m == nullptr)
        return;
    const char* invalid = Mark == DS_MARK_LIST ? "Invalid list index for value" : "Invalid map index for value";
    int32_t childId = -1;
    // The two forms read the child id differently. A replace converts the argument with
    // GetArgInt32. An add accepts only a plain number from 0 up to, but not including, 2147483648,
    // and otherwise leaves -1; the range test comes before the cast because casting a double that
    // does not fit is undefined, and a NaN fails it too. So 3.7 names child 3.
    if (Replace) {
        childId = GetArgInt32(args, 2);
        // Only a map child can be this map: list 5 and map 5 are different structures under one
        // number. An add of map 5 to map 5 passes this point and is refused by DsNest_CanOwn
        // below.
        if (Mark == DS_MARK_MAP && childId == mapId) {
            ReportRuntimeError("Unable to use same map for replace", false);
            return;
        }
    } else if (args[2].kind == KIND_NUMBER && args[2].real >= 0.0 && args[2].real < 2147483648.0) {
        childId = static_cast<int32_t>(args[2].real);
    }
    // Relies on DsNest_Child giving null for -1, which is how an unusable argument to an add ends
    // up as the invalid index report.
    CDS_Nestable* child = DsNest_Child(Mark, childId);
    if (child == nullptr) {
        ReportRuntimeError(invalid, false);
        return;
    }
    // Checked before anything is stored, so a refusal leaves the map unchanged. Ownership must
    // stay free of cycles, because clearing a map destroys its owned children and a cycle would
    // lead back to the map being cleared.
    if (!DsNest_CanOwn(m, child)) {
        ReportRuntimeError("A data structure cannot own itself or its owner", false);
        return;
    }
    // The mark goes on a local copy, so the caller's argument keeps its own kind.
    ScriptValue value = args[2];
    // Keeps the low 28 bits of the kind and replaces the top four, so a mark the argument already
    // carried is dropped and not mixed with the new one: 0x40000001 becomes 0x00000001 before Mark
    // is added.
    value.kind = (value.kind & 0x0FFFFFFFu) | Mark;
    const bool done = Replace ? m->Replace(&args[1], &value) : m->Add(&args[1], &value);
    ReleaseValue(&value);
    // A refused add leaves the child to whoever owned it.
    if (Replace || done)
        DsNest_Adopt(m, child);
    // After a replace, 0 does not mean the child was left alone: it has been adopted whatever
    // Replace returned.
    Result_SetReal(result, done ? 1.0 : 0.0);
}

void F_DsMapReplace(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    Result_SetReal(result, 0.0);
    if (!HasArgs(argCount, 3))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        Result_SetReal(result, m->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

void F_DsMapDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        m->Delete(&args[1]);
}

void F_DsMapExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        Result_SetReal(result, m->Exists(&args[1]) ? 1.0 : 0.0);
}

// Turns the null of a look-up into undefined. A script therefore cannot tell a missing key from a
// stored undefined by the result alone; ds_map_exists can.
void FoundOrUndefined(ScriptValue* result, const ScriptValue* found)
{
    if (found != nullptr)
        CopyOut(result, found, true);
    else
        Result_SetUndefined(result);
}

void F_DsMapFindValue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Map* m = ArgMap(args, 0)) {
        const CDS_MapEntry* entry = m->Find(&args[1]);
        // The null test must come before the member is taken: value lies after key in the entry,
        // so its address worked out from a null entry would not be null and would pass the test in
        // FoundOrUndefined.
        FoundOrUndefined(result, entry != nullptr ? &entry->value : nullptr);
    }
}

void F_DsMapFindPrevious(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        FoundOrUndefined(result, m->FindPrevious(&args[1]));
}

void F_DsMapFindNext(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 2))
        return;
    // Next means next in bucket order, not the order of adding. With 256 buckets, hashes 0x005 and
    // 0x105 share bucket 5 and keep their insertion order there, while a later key with hash 0x003
    // comes before both.
    if (CDS_Map* m = ArgMap(args, 0))
        FoundOrUndefined(result, m->FindNext(&args[1]));
}

void F_DsMapFindFirst(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        FoundOrUndefined(result, m->FindFirst());
}

void F_DsMapFindLast(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Map* m = ArgMap(args, 0))
        FoundOrUndefined(result, m->FindLast());
}

void F_DsMapWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (!HasArgs(argCount, 1))
        return;
    // The text is not freed here; Result_TakeText receives the only pointer to it.
    if (CDS_Map* m = ArgMap(args, 0))
        Result_TakeText(result, m->Write());
}

void F_DsMapRead(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DsMutexGuard lock;
    if (HasArgs(argCount, 2))
        ReadText(DsMaps, argCount, args, false);
}

void F_DsMapSecureSave(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0.0);
    if (!HasArgs(argCount, 2))
        return;
    const int32_t id = GetArgInt32(args, 0);
    const char* name = GetArgString(args, 1);
    size_t size = 0;
    uint8_t* block = SecureMap_Pack(id, &size);
    if (block != nullptr)
        LoadSave_WriteSaveFile(name, block, size);
    // Also reached with a null block when packing failed, so MemFree has to accept null.
    MemFree(block);
}

void F_DsMapSecureLoad(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The failure value is -1 because 0 is a possible map id.
    Result_SetReal(result, -1.0);
    if (!HasArgs(argCount, 1))
        return;
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(GetArgString(args, 0), &size);
    if (bytes == nullptr)
        return;
    Result_SetReal(result, SecureMap_Unpack(reinterpret_cast<const uint8_t*>(bytes), size));
    // The file's bytes are freed as soon as the map is made, so SecureMap_Unpack must not keep
    // pointers into them.
    MemFree(bytes);
}

void F_DsMapSecureLoadBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1.0);
    if (HasArgs(argCount, 1))
        Result_SetReal(result, SecureMap_LoadFromBuffer(GetArgInt32(args, 0)));
}

void F_DsMapSecureSaveBuffer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0.0);
    if (HasArgs(argCount, 2)) {
        // Read in its own statement so that argument 0 is converted before argument 1; C++ leaves
        // the order open within a single call's argument list.
        const int32_t mapId = GetArgInt32(args, 0);
        Result_SetReal(result, SecureMap_SaveToBuffer(mapId, GetArgInt32(args, 1)));
    }
}

}  // namespace

// Stands outside the unnamed namespace, so other sources can link to it by name, which the
// template's instances do not allow.
void F_ds_map_add_list(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_DsMapNested<DS_MARK_LIST, false>(result, self, other, argCount, args);
}

void DsMapFunctions_Register()
{
    // The first number of each row matches the count its function passes to HasArgs, so change the
    // two together. ds_map_create has 0 because its argument is optional.
    static const BuiltinRow kRows[] = {
        {"ds_map_create", F_DsMapCreate, 0, 1},
        {"ds_map_destroy", F_DsMapDestroy, 1, 1},
        {"ds_map_clear", F_DsMapClear, 1, 1},
        {"ds_map_copy", F_DsMapCopy, 2, 1},
        {"ds_map_size", F_DsMapSize, 1, 1},
        {"ds_map_empty", F_DsMapEmpty, 1, 1},
        {"ds_map_add", F_DsMapAdd, 3, 1},
        {"ds_map_set", F_DsMapSet, 3, 1},
        {"ds_map_set_pre", F_DsMapSetPre, 3, 1},
        {"ds_map_set_post", F_DsMapSetPost, 3, 1},
        {"ds_map_add_list", F_ds_map_add_list, 3, 1},
        {"ds_map_add_map", F_DsMapNested<DS_MARK_MAP, false>, 3, 1},
        {"ds_map_replace", F_DsMapReplace, 3, 1},
        {"ds_map_replace_list", F_DsMapNested<DS_MARK_LIST, true>, 3, 1},
        {"ds_map_replace_map", F_DsMapNested<DS_MARK_MAP, true>, 3, 1},
        {"ds_map_delete", F_DsMapDelete, 2, 1},
        {"ds_map_exists", F_DsMapExists, 2, 1},
        {"ds_map_find_value", F_DsMapFindValue, 2, 1},
        {"ds_map_find_previous", F_DsMapFindPrevious, 2, 1},
        {"ds_map_find_next", F_DsMapFindNext, 2, 1},
        {"ds_map_find_first", F_DsMapFindFirst, 1, 1},
        {"ds_map_find_last", F_DsMapFindLast, 1, 1},
        {"ds_map_write", F_DsMapWrite, 1, 1},
        {"ds_map_read", F_DsMapRead, 2, 1},
        {"ds_map_secure_save", F_DsMapSecureSave, 2, 1},
        {"ds_map_secure_load", F_DsMapSecureLoad, 1, 1},
        {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, 1},
        {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
