// The instance-name list and the name-to-slot map.
#include "vm/VarNames.h"

#include "vm/MemoryManager.h"
#include "vm/RobinHoodMap.h"
#include "vm/ScriptString.h"
#include "vm/cArray.h"

namespace {

// The names' owned copies live in the list; the map's keys point at them.
struct InstanceNames {
    cARRAY_POINTER_LIST<char> list{8, 8};
    RobinHoodMap<const char*, int32_t> map{128};

    ~InstanceNames()
    {
        for (int i = 0; i < list.Count(); ++i)
            MemFree(list.Get(i));
    }
};

InstanceNames& Names()
{
    static InstanceNames names;
    return names;
}

}  // namespace

// Every object's members share the instance-name tables; the global object's
// own list of globals joins them with the globals.
int32_t VarId_FindOrAdd(NBObjectBase* object, const char* name)
{
    if (name == nullptr)
        return -1;
    int32_t slot = VarId_Find(object, name);
    if (slot >= 0)
        return slot;
    InstanceNames& names = Names();
    char* copy = VM_StrDup(name);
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
    int index = names.map.FindKey(name);
    return index >= 0 ? names.map.Entries()[index].value : -1;
}
