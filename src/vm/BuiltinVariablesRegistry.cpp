// The registry of built-in variables: their records by index and a map from
// name to index.
#include "vm/Variables.h"

#include <new>

#include "console/Console.h"
#include "vm/MemoryManager.h"
#include "vm/RobinHoodMap.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"

// Fills a fixed array of variable records in registration order and finds them again by name
// through a hash map from name to index. The map's keys are the very copies the records own, so
// the two live and end together: the map is destroyed before the names are freed. After a clear,
// indexes start again at 0.
BuiltinVariable BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t BuiltinVariableCount = 0;

namespace {

using NameMap = RobinHoodMap<const char*, int32_t>;

// Made on the first registration, freed by BuiltinVariables_Clear.
NameMap* g_builtinNames = nullptr;

}  // namespace

void BuiltinVariable_RegisterRows(std::span<const BuiltinVariableRow> rows)
{
    for (const BuiltinVariableRow& row : rows)
        RegisterBuiltinVariable(row.name, row.getter, row.setter);
}

void RegisterBuiltinVariable(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) {
        ReleaseConsole->Output("INTERNAL ERROR: Adding too many variables\n");
        return;
    }
    if (name == nullptr)
        return;
    if (g_builtinNames == nullptr) {
        void* block = MEM_ALLOC(sizeof(NameMap));
        if (block == nullptr)
            FatalOutOfMemory(sizeof(NameMap));
        // Built in place in a block of the memory manager, so the clear has to run the destructor
        // by hand before MemFree.
        g_builtinNames = new (block) NameMap(128);
    }
    BuiltinVariable& record = BuiltinVariables[BuiltinVariableCount];
    MemFree(record.name);
    record.name = VM_StrDup(name);
    record.getter = getter;
    record.setter = setter;
    record.canSet = setter != nullptr;
    if (!g_builtinNames->Insert(record.name, BuiltinVariableCount))
        FatalOutOfMemory(sizeof(NameMap::Entry) * static_cast<size_t>(g_builtinNames->Capacity()) * 2);
    // Raised last, so the index just stored in the map is that of the record filled above.
    ++BuiltinVariableCount;
}

int32_t FindBuiltinVariable(const char* name)
{
    if (name == nullptr || g_builtinNames == nullptr)
        return -1;
    // Two names may share the map's 31-bit hash: the text decides.
    const int index = g_builtinNames->FindKey(name);
    // FindKey gives a position among the map's entries; the value stored there is the variable's
    // index.
    return index >= 0 ? g_builtinNames->Entries()[index].value : -1;
}

const char* BuiltinVariable_Name(int32_t index)
{
    if (index < 0 || index >= BuiltinVariableCount || BuiltinVariables[index].name == nullptr)
        return "<unknown built-in variable>";
    return BuiltinVariables[index].name;
}

void BuiltinVariables_Clear()
{
    if (g_builtinNames != nullptr) {
        g_builtinNames->~NameMap();
        MemFree(g_builtinNames);
        g_builtinNames = nullptr;
    }
    for (BuiltinVariable& record : BuiltinVariables) {
        MemFree(record.name);
        // Resets the name as well, because the next registration frees whatever name the record
        // holds and would otherwise free this one twice.
        record = BuiltinVariable{};
    }
    BuiltinVariableCount = 0;
    VariableFlags_Free();
}
