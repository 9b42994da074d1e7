// The instance-name list and the name-to-slot map.
#include "vm/VarNames.h"

#include "vm/MemoryManager.h"
#include "vm/RobinHoodMap.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"
#include "vm/cArray.h"

#include <cstring>

namespace {

// The names' owned copies live in the list; the map's keys point at them.
struct InstanceNames {
    cARRAY_POINTER_LIST<char> list{8, 8};
    RobinHoodMap<const char*, int32_t> map{128};

    // The map's keys are the same pointers as the list's items, so the texts are freed through the
    // list alone.
    ~InstanceNames()
    {
        for (int i = 0; i < list.Count(); ++i)
            MemFree(list.Get(i));
    }
};

// Built by the first call and destroyed at process exit; callers in between share this one object.
InstanceNames& Names()
{
    static InstanceNames names;
    return names;
}

// scriptName is not null in this table: VarId_SetLocalNames is the one place that appends lists,
// and it refuses a null name. The searches rely on that when they call strcmp.
struct LocalNameList {
    char* scriptName;
    int32_t count;
    char** names;
};

// Global names, and the local names of each script.
struct OtherNames {
    cARRAY_POINTER_LIST<char> globals{0, 8};
    LocalNameList* locals = nullptr;
    int32_t localListCount = 0;

    // Keeps scriptName so that VarId_SetLocalNames can refill the list; the destructor frees that
    // text separately.
    static void FreeList(LocalNameList& list)
    {
        for (int32_t i = 0; i < list.count; ++i)
            MemFree(list.names[i]);
        MemFree(list.names);
        list.names = nullptr;
        list.count = 0;
    }

    ~OtherNames()
    {
        for (int i = 0; i < globals.Count(); ++i)
            MemFree(globals.Get(i));
        for (int32_t i = 0; i < localListCount; ++i) {
            FreeList(locals[i]);
            MemFree(locals[i].scriptName);
        }
        MemFree(locals);
    }
};

OtherNames& MoreNames()
{
    static OtherNames names;
    return names;
}

constexpr const char* kUnknownVariable = "<unknown variable>";

}  // namespace

// Every object's members share the instance-name tables; the global object's
// own list of globals joins them with the globals.
int32_t VarId_FindOrAdd(NBObjectBase* object, const char* name)
{
    if (name == nullptr)
        return -1;
    // VarId_Find ignores the object, so a member "x" has the same slot number on every object.
    int32_t slot = VarId_Find(object, name);
    if (slot >= 0)
        return slot;
    InstanceNames& names = Names();
    char* copy = VM_StrDup(name);
    // The list picks the slot and the map records it, both holding the same copy. The order of the
    // test below matters: a failed Add gives a negative slot, which must not reach the map.
    slot = names.list.Add(copy);
    if (slot < 0 || !names.map.Insert(copy, slot))
        FatalOutOfMemory(static_cast<size_t>(names.list.Capacity()) * sizeof(char*));
    return slot;
}

int32_t VarId_Find(NBObjectBase* object, const char* name)
{
    (void)object;
    if (name == nullptr)
        return -1;
    InstanceNames& names = Names();
    // FindKey gives a position among the map's entries, not the slot; the slot is the value stored
    // in that entry.
    int index = names.map.FindKey(name);
    return index >= 0 ? names.map.Entries()[index].value : -1;
}

int32_t VarId_Define(const char* name, int32_t scope, int32_t index)
{
    if (name != nullptr && index >= 0 && (scope == -5 || scope == -1)) {
        // Only instance names also enter a map. A global defined here can therefore be turned from
        // id to name by VarId_GetName, but VarId_Find does not see it.
        cARRAY_POINTER_LIST<char>& list = scope == -5 ? MoreNames().globals : Names().list;
        // Index 20 in a list of 8 makes 21 items.
        if (index >= list.Capacity() && !list.SetCapacity(index + 1))
            FatalOutOfMemory(sizeof(char*) * static_cast<size_t>(index + 1));
        MemFree(list.Get(index));
        char* copy = VM_StrDup(name);
        list.Set(index, copy);
        if (scope == -1 && !Names().map.Insert(copy, index))
            FatalOutOfMemory(sizeof(char*) * static_cast<size_t>(index + 1));
    }
    // Computed from the index alone: 3 gives 100003, also for a null name or another scope, where
    // nothing was entered.
    return index + 100000;
}

void VarId_SetLocalNames(const char* scriptName, const char* const* names, int32_t count)
{
    if (scriptName == nullptr || count < 0)
        return;
    OtherNames& more = MoreNames();
    LocalNameList* list = nullptr;
    for (int32_t i = 0; i < more.localListCount && list == nullptr; ++i) {
        if (strcmp(more.locals[i].scriptName, scriptName) == 0)
            list = &more.locals[i];
    }
    if (list == nullptr) {
        size_t size = sizeof(LocalNameList) * static_cast<size_t>(more.localListCount + 1);
        // Growing may move the array, so list is taken from it only after this succeeds.
        if (MEM_REALLOC_PTR(more.locals, size) == nullptr)
            FatalOutOfMemory(size);
        list = &more.locals[more.localListCount++];
        list->scriptName = VM_StrDup(scriptName);
        list->count = 0;
        list->names = nullptr;
    }
    // Does nothing for a list just appended and drops the old texts of a known script. With a
    // count of 0 the script then stays listed without locals.
    OtherNames::FreeList(*list);
    if (count == 0)
        return;
    list->names = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * static_cast<size_t>(count)));
    if (list->names == nullptr)
        FatalOutOfMemory(sizeof(char*) * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        list->names[i] = VM_StrDup(names[i]);
    list->count = count;
}

const char* VarId_GetName(const char* scriptName, int32_t scope, int32_t id)
{
    if (id < 100000)
        return BuiltinVariable_Name(id);
    // Not negative, as lower ids have already returned. Id 100003 means slot 3 of whichever table
    // the scope picks.
    int32_t n = id - 100000;
    const char* name = nullptr;
    if (scope == -5) {
        name = MoreNames().globals.Get(n);
    } else if (scope == -7 || scope == -12) {
        OtherNames& more = MoreNames();
        for (int32_t i = 0; i < more.localListCount && scriptName != nullptr; ++i) {
            const LocalNameList& list = more.locals[i];
            if (strcmp(list.scriptName, scriptName) == 0) {
                // A slot past the script's locals gives null and ends as the fallback text.
                // Stopping here is enough, because a script is listed once.
                name = n < list.count ? list.names[n] : nullptr;
                break;
            }
        }
    } else if (scope == -1 || scope == -9 || scope == -11 || scope > 100000) {
        InstanceNames& names = Names();
        name = names.list.Get(n);
        // Without a text in the list, the map is searched by value from its last entry down,
        // skipping entries whose hash is 0, and the first match ends the scan.
        if (name == nullptr) {
            const auto* entries = names.map.Entries();
            for (int i = names.map.Capacity() - 1; i >= 0 && name == nullptr; --i) {
                if (entries[i].hash != 0 && entries[i].value == n)
                    name = entries[i].key;
            }
        }
    }
    return name != nullptr ? name : kUnknownVariable;
}
