// The built-ins' common work on the structures their id arguments name, for
// the list, map and grid families: finding the structure, destroying,
// copying and reading one. A missing structure reports "Data structure with
// index does not exist." (NoStructure) and changes nothing.
#pragma once

#include "ds/DsFunctions.h"
#include "ds/DsTables.h"
#include "vm/ValueConvert.h"

namespace ds_fn {

// The structure of argument 0, or null after the error report.
template <typename T>
T* Arg(DsIdTable<T>& table, ScriptValue* args)
{
    T* item = table.Get(GetArgInt32(args, 0));
    if (item == nullptr)
        NoStructure();
    return item;
}

// Destroy that reports an empty slot (stacks, queues, priority queues,
// grids).
template <typename T>
void DestroyStrict(DsIdTable<T>& table, ScriptValue* args)
{
    const int32_t id = GetArgInt32(args, 0);
    T* item = table.Get(id);
    if (item == nullptr) {
        NoStructure();
        return;
    }
    table.Free(id);
    delete item;
}

// Copies the structure of argument 1 into that of argument 0.
template <typename T>
void CopyPair(DsIdTable<T>& table, ScriptValue* args)
{
    T* dest = table.Get(GetArgInt32(args, 0));
    T* source = table.Get(GetArgInt32(args, 1));
    if (dest == nullptr || source == nullptr) {
        NoStructure();
        return;
    }
    dest->Copy(source);
}

// Reads the text of argument 1 into the structure of argument 0, with the
// legacy flag of a third argument; every argument is read first.
template <typename T>
void ReadText(DsIdTable<T>& table, int argCount, ScriptValue* args, bool legacyAsBool)
{
    const int32_t id = GetArgInt32(args, 0);
    const char* text = GetArgString(args, 1);
    const bool legacy = LegacyFlag(argCount, args, legacyAsBool);
    T* item = table.Get(id);
    if (item == nullptr) {
        NoStructure();
        return;
    }
    item->Read(text, legacy);
}

}  // namespace ds_fn
