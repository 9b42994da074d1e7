// The built-in function registry (see BuiltinFunction.h).
#include "vm/BuiltinFunction.h"

#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/VmServices.h"

// Keeps the built-ins in one growable array, turns names into function ids and gives back the
// record behind an index. Registration fills the array from the front, so the id a built-in gets
// depends on the order in which registrars run. A second list pairs checked with unchecked
// routines; SetReleaseMode walks it and swaps the routines inside the records by name.
BuiltinFunction* BuiltinFunctions = nullptr;
int32_t BuiltinFunctionCount = 0;
int32_t BuiltinFunctionCapacity = 0;
bool BuiltinChecks = true;

namespace {

constexpr int32_t kGrowStep = 500;
// The largest indices whose ids stay positive 32-bit numbers.
constexpr int32_t kLastScriptIndex = INT32_MAX - FUNCTION_ID_SCRIPT_BASE;
constexpr int32_t kLastExtensionIndex = INT32_MAX - FUNCTION_ID_EXTENSION_BASE;

struct CheckedPair {
    const char* name;
    BuiltinRoutine checked;
    BuiltinRoutine unchecked;
};

// The built-ins SetReleaseMode switches; freed with the registry.
CheckedPair* s_checkedPairs = nullptr;
int32_t s_checkedPairCount = 0;

// The script of that name with the highest index, or -1.
int32_t FindScript(const char* name)
{
    // Entries may be null or nameless, so both are tested before the names are compared.
    for (int32_t i = Script_Count() - 1; i >= 0; --i) {
        const CScript* script = Script_Get(i);
        if (script != nullptr && script->name != nullptr && strcmp(script->name, name) == 0)
            return i;
    }
    return -1;
}

BuiltinFunction* FindRecord(const char* name)
{
    // Registration never stores a null name, so strcmp needs no test here. Of two records with one
    // name, the earlier is found.
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i) {
        if (strcmp(BuiltinFunctions[i].name, name) == 0)
            return &BuiltinFunctions[i];
    }
    return nullptr;
}

}  // namespace

BuiltinFunction* BuiltinFunction_Register(const char* name, BuiltinRoutine routine, int32_t argCount, uint8_t flag)
{
    if (BuiltinFunctionCount >= BuiltinFunctionCapacity) {
        const int32_t grown = BuiltinFunctionCapacity + kGrowStep;
        BuiltinFunction* table = BuiltinFunctions;
        // The new block goes through a local: table and capacity change together, only after the
        // growth succeeded.
        if (MEM_REALLOC_PTR(table, sizeof(BuiltinFunction) * static_cast<size_t>(grown)) == nullptr)
            return BuiltinFunctions;
        // Only the added records are cleared: growing from 500 to 1000 clears 500 to 999 and
        // leaves the registered ones alone.
        memset(table + BuiltinFunctionCapacity, 0, sizeof(BuiltinFunction) * kGrowStep);
        BuiltinFunctions = table;
        BuiltinFunctionCapacity = grown;
    }
    // Copied before the count goes up, so a failed copy leaves no record without a name. A null
    // name is stored as empty text.
    char* copy = VM_StrDup(name != nullptr ? name : "");
    if (copy == nullptr)
        return BuiltinFunctions;
    BuiltinFunction& record = BuiltinFunctions[BuiltinFunctionCount++];
    record.name = copy;
    record.routine = routine;
    record.argCount = argCount;
    record.flag = flag;
    return BuiltinFunctions;
}

void BuiltinFunction_RegisterRows(std::span<const BuiltinRow> rows)
{
    for (const BuiltinRow& row : rows)
        BuiltinFunction_Register(row.name, row.routine, row.argCount, row.flag);
}

void BuiltinFunction_Replace(const char* name, BuiltinRoutine routine)
{
    if (name == nullptr)
        return;
    // Only the routine changes; the record keeps its index, so ids bound earlier reach the new
    // routine through the table.
    if (BuiltinFunction* record = FindRecord(name))
        record->routine = routine;
}

bool BuiltinFunction_FindByName(const char* name, int32_t* id)
{
    *id = -1;
    if (name == nullptr || name[0] == '\0')
        return false;

    const int32_t script = FindScript(name);
    // Script 7 gives 100007. An index whose id would pass INT32_MAX counts as not found, and the
    // search goes on.
    if (script >= 0 && script <= kLastScriptIndex) {
        *id = FUNCTION_ID_SCRIPT_BASE + script;
        return true;
    }
    const int extension = g_VmServices.findExtension(name);
    if (extension >= 0 && extension <= kLastExtensionIndex) {
        *id = FUNCTION_ID_EXTENSION_BASE + extension;
        return true;
    }
    // Tested before the registry, so the fixed id wins over a record of the same name. With
    // compiled game code the name falls through to the registry.
    if (!HasCompiledGameCode && strcmp(name, "script_execute") == 0) {
        *id = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }
    if (const BuiltinFunction* record = FindRecord(name)) {
        *id = static_cast<int32_t>(record - BuiltinFunctions);
        return true;
    }
    return false;
}

void BuiltinFunction_GetInfo(int32_t index, const char** name, BuiltinRoutine* routine, int32_t* argCount,
                             int32_t* flag)
{
    // The outputs stay untouched here, so a caller has to preset them, as the disassembler does
    // with a null name.
    if (index < 0 || index >= BuiltinFunctionCount)
        return;
    const BuiltinFunction& record = BuiltinFunctions[index];
    *name = record.name;
    *routine = record.routine;
    *argCount = record.argCount;
    *flag = record.flag;
}

void BuiltinFunction_FreeAll()
{
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i)
        MemFree(BuiltinFunctions[i].name);
    MemFree(BuiltinFunctions);
    BuiltinFunctions = nullptr;
    BuiltinFunctionCount = 0;
    BuiltinFunctionCapacity = 0;
    // Only the list itself is freed; the names in it still belong to the registrars.
    MemFree(s_checkedPairs);
    s_checkedPairs = nullptr;
    s_checkedPairCount = 0;
}

bool BuiltinFunction_AddCheckedPair(const char* name, BuiltinRoutine checked, BuiltinRoutine unchecked)
{
    if (name == nullptr)
        return false;
    const size_t size = sizeof(CheckedPair) * static_cast<size_t>(s_checkedPairCount + 1);
    if (MEM_REALLOC_PTR(s_checkedPairs, size) == nullptr)
        return false;
    s_checkedPairs[s_checkedPairCount++] = {name, checked, unchecked};
    return true;
}

void SetReleaseMode(bool checks)
{
    BuiltinChecks = checks;
    // A pair whose name has no record is passed over. A pair announced after this call keeps its
    // registered routine until the next call.
    for (int32_t i = 0; i < s_checkedPairCount; ++i) {
        const CheckedPair& pair = s_checkedPairs[i];
        BuiltinFunction_Replace(pair.name, checks ? pair.checked : pair.unchecked);
    }
}
