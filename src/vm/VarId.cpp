// Variable-name tables: the scoped lists and map, the single table and the
// local-name lists.
#include "vm/VarId.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "vm/BitOps.h"
#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/RobinHoodMap.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"
#include "vm/cArray.h"

namespace {

// The fallback is a constant text, so a caller of VarId_GetName must neither free nor edit the
// pointer it gets.
constexpr const char* kUnknownVariable = "<unknown variable>";
constexpr int32_t kIdBase = VARIABLE_ID_USER_BASE;
// 1 << 20 is 1048576, so the largest global index VarId_Define accepts is 1048575. The limit keeps
// one damaged index from growing the list to that size.
constexpr int32_t kMaxGlobalIndex = 1 << 20;
constexpr int32_t kFirstScopedVersion = 15;

using NameMap = RobinHoodMap<const char*, int32_t>;

// Owned name copies that stay alive until the store is emptied: the texts
// that the instance list and the name map point at. A list item replaced by
// VarId_Define may still be a map key, so no copy leaves before the map does.
struct NameStore {
    char** names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    // Copies the text and keeps ownership of the copy. The array starts at 64 pointers and doubles
    // when full. Growth moves the pointer array but not the texts, so a pointer handed out earlier
    // stays valid until Clear.
    const char* Add(const char* name)
    {
        if (count == capacity) {
            const int32_t grown = capacity > 0 ? capacity * 2 : 64;
            const size_t size = sizeof(char*) * static_cast<size_t>(grown);
            if (MEM_REALLOC_PTR(names, size) == nullptr)
                FatalOutOfMemory(size);
            capacity = grown;
        }
        char* copy = VM_StrDup(name);
        names[count++] = copy;
        return copy;
    }

    // Ends the life of the texts handed out by Add, so whatever borrows them must be emptied first
    // or not read again. The reset fields leave the store usable: the next Add starts again at 64.
    void Clear()
    {
        for (int32_t i = 0; i < count; ++i)
            MemFree(names[i]);
        MemFree(names);
        names = nullptr;
        count = 0;
        capacity = 0;
    }
};

// One script's local names; item n belongs to id 100000 + n. The texts are owned copies, and a
// null name is a local without a text. The struct has no destructor and its array is moved by
// realloc, so FreeNames and FreeLocalLists do the freeing.
struct LocalNameList {
    char* scriptName;
    int32_t count;
    char** names;
};

// The member scoped picks the tables the lookups consult, but the single table is filled in both
// layouts through VarId_FindOrAddGlobal. Inside this struct a slot is a bare position; the
// functions that answer with ids add kIdBase.
struct VarNameTables {
    // Scoped layout. Global list items are owned copies; instance list items
    // and map keys borrow from instanceStore.
    cARRAY_POINTER_LIST<char> globals{8, 8};
    cARRAY_POINTER_LIST<const char> instances{8, 8};
    NameMap* instanceMap = nullptr;
    NameStore instanceStore;
    // Single table: owned copies, no holes.
    cARRAY_POINTER_LIST<char> single{0, 64};
    LocalNameList* locals = nullptr;
    int32_t localListCount = 0;
    bool scoped = true;

    // Frees the owned texts before the lists that point at them are destroyed. Items of instances
    // are borrowed, so they go with instanceStore and must not be freed one by one.
    ~VarNameTables()
    {
        FreeGlobals();
        FreeInstanceNames();
        for (int i = 0; i < single.Count(); ++i)
            MemFree(single.Get(i));
        FreeLocalLists();
    }

    // Walks the capacity, not the count, so an item set anywhere in the allocated range is
    // reached. The items keep their old pointers afterwards; code that goes on using the list must
    // cut it to zero first, as VarId_Init does.
    void FreeGlobals()
    {
        for (int i = 0; i < globals.Capacity(); ++i)
            MemFree(globals.Get(i));
    }

    void FreeInstanceNames()
    {
        // The map goes before the store because its keys point at the store's texts. It was built
        // by placement new in MEM_ALLOC memory, so it takes an explicit destructor call and
        // MemFree instead of delete.
        if (instanceMap != nullptr) {
            instanceMap->~NameMap();
            MemFree(instanceMap);
            instanceMap = nullptr;
        }
        instanceStore.Clear();
    }

    // Resets the fields as well, so that VarId_LoadLocalNames can append new lists straight
    // afterwards.
    void FreeLocalLists()
    {
        for (int32_t i = 0; i < localListCount; ++i) {
            FreeNames(locals[i]);
            MemFree(locals[i].scriptName);
        }
        MemFree(locals);
        locals = nullptr;
        localListCount = 0;
    }

    // Keeps scriptName, so the list still stands for its script and can be refilled. The resets
    // keep a second call from freeing the same names again.
    static void FreeNames(LocalNameList& list)
    {
        for (int32_t i = 0; i < list.count; ++i)
            MemFree(list.names[i]);
        MemFree(list.names);
        list.names = nullptr;
        list.count = 0;
    }

    // Makes the map on first need. Readers that must not create it, such as MapFind and
    // InstanceName, test instanceMap themselves.
    NameMap& Map()
    {
        if (instanceMap == nullptr) {
            void* block = MEM_ALLOC(sizeof(NameMap));
            if (block == nullptr)
                FatalOutOfMemory(sizeof(NameMap));
            instanceMap = new (block) NameMap(128);
        }
        return *instanceMap;
    }

    // Gives the name the slot in the map, adding a kept copy of a new text.
    // Returns the map's key text.
    const char* MapName(const char* name, int32_t slot)
    {
        NameMap& map = Map();
        const int found = map.FindKey(name);
        // For a known name the latest slot wins: entering "hp" at 3 and then at 7 leaves one map
        // entry with the value 7. The key remains the text kept the first time, so list items 3
        // and 7 can both point at it.
        if (found >= 0) {
            map.Entries()[found].value = slot;
            return map.Entries()[found].key;
        }
        // The key must be the store's copy, since the caller's text may be gone by the next
        // lookup.
        const char* kept = instanceStore.Add(name);
        if (!map.Insert(kept, slot))
            FatalOutOfMemory(sizeof(NameMap::Entry) * static_cast<size_t>(map.Capacity()) * 2);
        return kept;
    }

    int32_t MapFind(const char* name) const
    {
        if (instanceMap == nullptr)
            return VARID_NONE;
        const int found = instanceMap->FindKey(name);
        return found >= 0 ? instanceMap->Entries()[found].value : VARID_NONE;
    }

    // Linear search that gives the lowest slot with this text. Unnamed slots read null and are
    // stepped over before strcmp.
    int32_t GlobalIndex(const char* name) const
    {
        for (int i = 0; i < globals.Count(); ++i) {
            const char* item = globals.Get(i);
            if (item != nullptr && strcmp(item, name) == 0)
                return i;
        }
        return VARID_NONE;
    }

    // Needs no null test, because SingleFindOrAdd is the one place that fills this table and it
    // appends a copy each time.
    int32_t SingleIndex(const char* name) const
    {
        for (int i = 0; i < single.Count(); ++i) {
            if (strcmp(single.Get(i), name) == 0)
                return i;
        }
        return VARID_NONE;
    }

    // Searching before appending keeps a text in the table once and its position fixed: the first
    // name gets 0, the next new one 1, and the first name asked for again gets 0.
    int32_t SingleFindOrAdd(const char* name)
    {
        int32_t index = SingleIndex(name);
        if (index < 0) {
            index = single.Add(VM_StrDup(name));
            if (index < 0)
                FatalOutOfMemory(sizeof(char*) * static_cast<size_t>(single.Capacity() + single.GrowStep()));
        }
        return index;
    }

    // Returns the first list under the name, so of two records for one script the earlier answers.
    // A null scriptName matches nothing, and neither does a list without a name. The pointer holds
    // only until AppendLocalList grows the array.
    const LocalNameList* LocalList(const char* scriptName) const
    {
        for (int32_t i = 0; i < localListCount && scriptName != nullptr; ++i) {
            if (locals[i].scriptName != nullptr && strcmp(locals[i].scriptName, scriptName) == 0)
                return &locals[i];
        }
        return nullptr;
    }

    // Growing by one may move the array, so pointers and references to other lists are invalid
    // after this call. The new element is raw memory until its three fields are set; count 0 with
    // null names makes it a valid empty list.
    LocalNameList& AppendLocalList(const char* scriptName)
    {
        const size_t size = sizeof(LocalNameList) * static_cast<size_t>(localListCount + 1);
        if (MEM_REALLOC_PTR(locals, size) == nullptr)
            FatalOutOfMemory(size);
        LocalNameList& list = locals[localListCount++];
        list.scriptName = scriptName != nullptr ? VM_StrDup(scriptName) : nullptr;
        list.count = 0;
        list.names = nullptr;
        return list;
    }
};

// Static storage for the tables, constructed by the first Tables() call and not during static
// initialisation. g_tables is null whenever no object lives here.
alignas(VarNameTables) unsigned char g_tableStorage[sizeof(VarNameTables)];
VarNameTables* g_tables = nullptr;

VarNameTables& Tables()
{
    if (g_tables == nullptr)
        g_tables = new (g_tableStorage) VarNameTables();
    return *g_tables;
}

// Whether the object's names are globals: the global object's, while
// collection is off.
bool UsesGlobalNames(const NBObjectBase* object)
{
    // The null test keeps a null object from matching while GlobalObject itself is null. With
    // collection on, the global object's names go through the instance map like those of other
    // objects.
    return object != nullptr && object == GlobalObject && !GC_Enabled();
}

// A local name as script `scriptName` sees it, or null.
const char* LocalName(const VarNameTables& tables, const char* scriptName, int32_t n)
{
    const LocalNameList* list = tables.LocalList(scriptName);
    if (list == nullptr && GC_Enabled() && scriptName != nullptr) {
        // Scripts compiled for the collector keep their locals under the
        // name of their compiled routine.
        for (int32_t i = 0; i < Script_Count() && list == nullptr; ++i) {
            const CScript* script = Script_Get(i);
            if (script != nullptr && script->name != nullptr && strcmp(script->name, scriptName) == 0) {
                char routine[256];
                // For the script "move" this gives "vtl_Script_move". The search ends at the first
                // script of that name, whether or not such a list exists.
                snprintf(routine, sizeof(routine), "vtl_Script_%s", script->name);
                list = tables.LocalList(routine);
                break;
            }
        }
    }
    // n comes from an id of at least kIdBase, so it is not negative and only the upper bound needs
    // a test.
    if (list == nullptr || n >= list->count)
        return nullptr;
    return list->names[n];
}

const char* InstanceName(VarNameTables& tables, int32_t n)
{
    // The list answers directly. A slot such as 10000000 lies beyond it, so its name is reached
    // through the scan below, which costs a pass over the map's capacity.
    const char* name = n < tables.instances.Count() ? tables.instances.Get(n) : nullptr;
    if (name != nullptr || tables.instanceMap == nullptr)
        return name;
    // Slots outside the list (or names added only to the map) are found by
    // value, from the last entry in use back to the first.
    const NameMap::Entry* entries = tables.instanceMap->Entries();
    for (int i = tables.instanceMap->Capacity() - 1; i >= 0; --i) {
        // A hash of 0 marks an entry not in use, whose value must not be compared. When several
        // names share a slot, the one in the highest entry is returned.
        if (entries[i].hash != 0 && entries[i].value == n)
            return entries[i].key;
    }
    return nullptr;
}

// The text at a file offset: null for offset 0; false when the offset lies
// outside the file or the text has no terminator inside it.
bool TextAt(const uint8_t* base, size_t size, uint32_t offset, const char** text)
{
    *text = nullptr;
    if (offset == 0)
        return true;
    // The bound must be tested first: it keeps size - offset from wrapping and memchr inside the
    // file. With size 100, offset 100 is refused and offset 99 passes only if that last byte is 0.
    // The terminator found here lets the text be copied later without a length.
    if (offset >= size || memchr(base + offset, 0, size - offset) == nullptr)
        return false;
    *text = reinterpret_cast<const char*>(base + offset);
    return true;
}

}  // namespace

void VarId_CreateTables()
{
    Tables();
}

void VarId_FreeTables()
{
    if (g_tables == nullptr)
        return;
    // The object sits in static storage, so it is destroyed in place and no block is released for
    // it. With the pointer cleared, a second call returns early and a later Tables() builds empty
    // tables, scoped again.
    g_tables->~VarNameTables();
    g_tables = nullptr;
}

void VarId_SetBytecodeVersion(int32_t bytecodeVersion)
{
    // Version 14 picks the single table, 15 the scoped ones. Names are not carried from one layout
    // to the other, so the version has to be set before names are entered.
    Tables().scoped = bytecodeVersion >= kFirstScopedVersion;
}

// Restarts the scoped tables only; the single table and the local-name lists keep their contents.
bool VarId_Init(int32_t globalCount, int32_t instanceCount, int32_t localCount)
{
    (void)localCount;
    VarNameTables& tables = Tables();
    tables.FreeGlobals();
    // Both lists are cut to zero around the freeing, because the globals' texts are already gone
    // and the instance items point at texts that FreeInstanceNames is about to free.
    tables.globals.SetCapacity(0);
    tables.instances.SetCapacity(0);
    tables.FreeInstanceNames();
    // Made before the counts are checked, so a refused call still leaves an empty map beside the
    // empty lists.
    tables.Map();
    if (globalCount < 0 || instanceCount < 0)
        return false;
    if (!tables.globals.SetCapacity(globalCount) || !tables.instances.SetCapacity(instanceCount)) {
        tables.globals.SetCapacity(0);
        tables.instances.SetCapacity(0);
        return false;
    }
    return true;
}

int32_t VarId_Define(const char* name, int32_t scope, int32_t index)
{
    if (name == nullptr)
        return VARID_NONE;
    VarNameTables& tables = Tables();
    // Scope -6 is a query that ignores index, so it must come before the test for a negative
    // index. A global in slot 4 answers 100004; a name in neither table gets the built-in lookup's
    // result without an offset.
    if (scope == -6) {
        int32_t slot = tables.GlobalIndex(name);
        if (slot < 0)
            slot = tables.MapFind(name);
        return slot >= 0 ? slot + kIdBase : FindBuiltinVariable(name);
    }
    if (index < 0)
        return VARID_NONE;
    if (scope == -5) {
        if (index >= kMaxGlobalIndex)
            return VARID_NONE;
        // Grows to exactly what the index needs: index 40 in a list of 8 makes 41 items.
        if (index >= tables.globals.Capacity() && !tables.globals.SetCapacity(index + 1))
            return VARID_NONE;
        // The old text of a redefined slot belongs to this list alone, so it can be freed here,
        // unlike an instance name.
        MemFree(tables.globals.Get(index));
        tables.globals.Set(index, VM_StrDup(name));
    } else if (scope == -1) {
        // Renaming slot 2 from "a" to "b" changes the list item, but both names still map to 2.
        // Since "a" remains a map key, its text is not freed here.
        const char* kept = tables.MapName(name, index);
        if (index < tables.instances.Capacity())
            tables.instances.Set(index, kept);
    }
    // Scopes other than -5, -1 and -6 arrive here with nothing entered and still get an id.
    return index + kIdBase;
}

int32_t VarId_FindOrAddGlobal(const char* name)
{
    if (name == nullptr)
        return VARID_NONE;
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0)
        return builtin;
    // The position is one in the single table, which in the scoped layout is unrelated to the slot
    // of the same name in globals.
    return Tables().SingleFindOrAdd(name) + kIdBase;
}

int32_t VarId_FindOrAdd(NBObjectBase* object, const char* name)
{
    if (name == nullptr)
        return VARID_NONE;
    VarNameTables& tables = Tables();
    // Returns the bare position, where VarId_FindOrAddGlobal adds kIdBase: entry 3 is 3 here and
    // 100003 there.
    if (!tables.scoped)
        return tables.SingleFindOrAdd(name);
    if (UsesGlobalNames(object)) {
        int32_t index = tables.GlobalIndex(name);
        if (index < 0) {
            char* copy = VM_StrDup(name);
            index = tables.globals.Add(copy);
            if (index < 0)
                FatalOutOfMemory(sizeof(char*) * static_cast<size_t>(tables.globals.Capacity() + 8));
        }
        return index;
    }
    int32_t slot = tables.MapFind(name);
    if (slot >= 0)
        return slot;
    // The list takes the lowest empty item first; the map then learns the
    // slot the list gave, and the list item becomes the map's key text.
    slot = tables.instances.Add(name);
    if (slot < 0)
        FatalOutOfMemory(sizeof(char*) * static_cast<size_t>(tables.instances.Capacity() + 8));
    // Until this line the new item points at the caller's text. Storing the key that MapName
    // returns replaces it with the kept copy, which lives as long as the map.
    tables.instances.Set(slot, tables.MapName(name, slot));
    return slot;
}

// Takes the same branches as VarId_FindOrAdd, so a slot entered there is found here as long as the
// layout and the collection state have not changed in between.
int32_t VarId_Find(NBObjectBase* object, const char* name)
{
    if (name == nullptr)
        return VARID_NONE;
    VarNameTables& tables = Tables();
    if (!tables.scoped)
        return tables.SingleIndex(name);
    if (UsesGlobalNames(object))
        return tables.GlobalIndex(name);
    return tables.MapFind(name);
}

int32_t VarId_FindInstanceVar(const char* name)
{
    if (name == nullptr)
        return VARID_NONE;
    VarNameTables& tables = Tables();
    return tables.scoped ? tables.MapFind(name) : tables.SingleIndex(name);
}

const char* VarId_GetName(const char* scriptName, int32_t scope, int32_t id)
{
    if (id < kIdBase)
        return BuiltinVariable_Name(id);
    const int32_t n = id - kIdBase;
    VarNameTables& tables = Tables();
    const char* name = nullptr;
    if (!tables.scoped) {
        name = tables.single.Get(n);
    } else if (scope == -5) {
        name = n < tables.globals.Count() ? tables.globals.Get(n) : nullptr;
    } else if (scope == -7 || scope == -12) {
        name = LocalName(tables, scriptName, n);
    } else if (scope == -1 || scope == -9 || scope == -11 || scope >= kIdBase) {
        name = InstanceName(tables, n);
    }
    return name != nullptr ? name : kUnknownVariable;
}

// Scopes other than -5 read the instance list. Names known only to the map, beyond the list, are
// not counted.
int32_t VarId_SlotCount(int32_t scope)
{
    VarNameTables& tables = Tables();
    if (!tables.scoped)
        return tables.single.Count();
    return scope == -5 ? tables.globals.Count() : tables.instances.Count();
}

const char* VarId_SlotName(int32_t scope, int32_t n)
{
    // VarId_SlotCount makes the same choice of layout and scope as the reads below, so the bound
    // belongs to the list that is read.
    if (n < 0 || n >= VarId_SlotCount(scope))
        return nullptr;
    VarNameTables& tables = Tables();
    if (!tables.scoped)
        return tables.single.Get(n);
    return scope == -5 ? tables.globals.Get(n) : tables.instances.Get(n);
}

int32_t VarId_LocalListCount()
{
    return Tables().localListCount;
}

// The returned texts are borrowed and hold until the lists are loaded, set or freed again. A null
// result does not by itself mean a bad index: a list without a script name also returns null, but
// with its count and names filled in.
const char* VarId_LocalList(int32_t i, int32_t* count, const char* const** names)
{
    VarNameTables& tables = Tables();
    if (i < 0 || i >= tables.localListCount) {
        *count = 0;
        *names = nullptr;
        return nullptr;
    }
    *count = tables.locals[i].count;
    *names = tables.locals[i].names;
    return tables.locals[i].scriptName;
}

int32_t VarId_FindByScope(const char* name, int32_t kind, const char* currentScript)
{
    if (name == nullptr)
        return VARID_NONE;
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0)
        return builtin;
    VarNameTables& tables = Tables();
    if (!tables.scoped) {
        // The single table holds no locals, so kind 2 finds nothing in it.
        const int32_t index = kind == 2 ? VARID_NONE : tables.SingleIndex(name);
        return index >= 0 ? index + kIdBase : VARID_NONE;
    }
    // For kind 3 the order of these blocks decides: a name that is both instance slot 2 and global
    // slot 5 gives 100002.
    if (kind == 1 || kind == 3) {
        const int32_t slot = tables.MapFind(name);
        if (slot >= 0)
            return slot + kIdBase;
    }
    if (kind == 0 || kind == 3) {
        const int32_t index = tables.GlobalIndex(name);
        if (index >= 0)
            return index + kIdBase;
    }
    if (kind == 2 || kind == 3) {
        if (const LocalNameList* list = tables.LocalList(currentScript)) {
            for (int32_t i = 0; i < list->count; ++i) {
                if (list->names[i] != nullptr && strcmp(list->names[i], name) == 0)
                    return i + kIdBase;
            }
        }
    }
    return VARID_NONE;
}

bool VarId_LoadLocalNames(int32_t listCount, const uint8_t* records, size_t recordBytes, const uint8_t* fileBase,
                          size_t fileSize)
{
    VarNameTables& tables = Tables();
    // The old lists go before the arguments are checked, so a call refused for its arguments
    // leaves no lists at all.
    tables.FreeLocalLists();
    if (listCount < 0 || (listCount > 0 && (records == nullptr || fileBase == nullptr)))
        return false;
    size_t at = 0;
    for (int32_t i = 0; i < listCount; ++i) {
        // The first test keeps the subtraction from wrapping. Comparing what remains avoids
        // computing at + 8, which could overflow.
        if (at > recordBytes || recordBytes - at < 8)
            return false;
        const uint32_t localCount = ReadLittleEndian32(records + at);
        const char* scriptName = nullptr;
        if (!TextAt(fileBase, fileSize, ReadLittleEndian32(records + at + 4), &scriptName))
            return false;
        // Now at the first local's pair. With 32 record bytes and the first list, 24 remain, so a
        // count of 3 fits and 4 is refused.
        at += 8;
        // Each local takes 8 bytes of the records: a count that does not fit
        // is a damaged file, refused before anything is allocated for it.
        if (localCount > (recordBytes - at) / 8)
            return false;
        LocalNameList& list = tables.AppendLocalList(scriptName);
        if (localCount == 0)
            continue;
        const size_t size = sizeof(char*) * localCount;
        // The array is cleared and count is set before any text is read. If a bad offset stops the
        // loading midway, the entries not yet read are null and the partial list can still be
        // searched.
        list.names = static_cast<char**>(MEM_ALLOC_CLEAR(size));
        if (list.names == nullptr)
            FatalOutOfMemory(size);
        list.count = static_cast<int32_t>(localCount);
        // Advancing at with k leaves it on the next list's header. In the first list, the name
        // offset for k = 1 is read at 16 + 4 = 20.
        for (uint32_t k = 0; k < localCount; ++k, at += 8) {
            const char* local = nullptr;
            if (!TextAt(fileBase, fileSize, ReadLittleEndian32(records + at + 4), &local))
                return false;
            list.names[k] = local != nullptr ? VM_StrDup(local) : nullptr;
        }
    }
    return true;
}

void VarId_SetLocalNames(const char* scriptName, const char* const* names, int32_t count)
{
    if (scriptName == nullptr || count < 0)
        return;
    VarNameTables& tables = Tables();
    // The cast removes a const that only the lookup added; the list is part of the tables, which
    // are not const here.
    auto* list = const_cast<LocalNameList*>(tables.LocalList(scriptName));
    if (list == nullptr)
        list = &tables.AppendLocalList(scriptName);
    // The old texts are freed before the new ones are copied, so names must not point at the array
    // VarId_LocalList gave out for this script.
    VarNameTables::FreeNames(*list);
    if (count == 0)
        return;
    const size_t size = sizeof(char*) * static_cast<size_t>(count);
    list->names = static_cast<char**>(MEM_ALLOC_CLEAR(size));
    if (list->names == nullptr)
        FatalOutOfMemory(size);
    for (int32_t i = 0; i < count; ++i)
        list->names[i] = names[i] != nullptr ? VM_StrDup(names[i]) : nullptr;
    list->count = count;
}
