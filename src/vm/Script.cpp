// Script assets, the script table and Script_Execute.
#include "vm/Script.h"

#include <cstdio>
#include <cstring>

#include "vm/Code.h"
#include "vm/GameEnd.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScopedRestore.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

// Holds the game's scripts in a table indexed by script number, with a parallel table of names,
// and runs them. A script is first loaded with either a code index or source text; Compile then
// resolves the index to a bytecode object or a compiled routine, and Script_Execute runs whichever
// is present. The tables own their scripts and names, so shrinking or replacing a slot deletes
// what it held. Replacing or deleting a script also calls Script_NoteChange.
CScript** Script_Table = nullptr;
int32_t Script_TableCount = 0;
uint32_t Script_Generation = 1;

namespace {

// Same length and indices as Script_Table. Lookups use these copies, not the script's own name,
// and Script_Put may give a different one.
char** g_names = nullptr;

// Written only when Compile fails; a later success does not clear it.
char s_compileError[256] = "";

// Resizes both tables, for shrinking too, and keeps at least one slot so the size is never zero.
// It neither updates Script_TableCount nor fills new slots; the caller must do both.
void GrowTables(int32_t count)
{
    const size_t scriptBytes = sizeof(CScript*) * static_cast<size_t>(count > 0 ? count : 1);
    const size_t nameBytes = sizeof(char*) * static_cast<size_t>(count > 0 ? count : 1);
    if (MEM_REALLOC_PTR(Script_Table, scriptBytes) == nullptr)
        FatalOutOfMemory(scriptBytes);
    if (MEM_REALLOC_PTR(g_names, nameBytes) == nullptr)
        FatalOutOfMemory(nameBytes);
}

// Pointers to a call's arguments, as a compiled script's routine takes them:
// up to 16 in place, more in a block that goes however the call ends (a
// fatal error's unwind included).
class ArgumentPointers {
public:
    ArgumentPointers(ScriptValue* values, int32_t count)
    {
        if (count > kInPlace) {
            const size_t size = sizeof(ScriptValue*) * static_cast<size_t>(count);
            m_pointers = static_cast<ScriptValue**>(MEM_ALLOC(size));
            if (m_pointers == nullptr)
                FatalOutOfMemory(size);
        }
        for (int32_t i = 0; i < count; ++i)
            m_pointers[i] = &values[i];
    }
    ~ArgumentPointers()
    {
        if (m_pointers != m_inPlace)
            MemFree(m_pointers);
    }
    // A copy would point into the original's in-place array, or free the same block twice.
    ArgumentPointers(const ArgumentPointers&) = delete;
    ArgumentPointers& operator=(const ArgumentPointers&) = delete;

    ScriptValue** Pointers() const { return m_pointers; }

private:
    static constexpr int32_t kInPlace = 16;
    ScriptValue* m_inPlace[kInPlace];
    ScriptValue** m_pointers = m_inPlace;
};

}  // namespace

CScript::CScript(const char* name) : name(VM_StrDup(name)) {}

// The compiled pointer is not freed, because it refers to an entry of the compiled interface's
// table.
CScript::~CScript()
{
    Script_NoteChange();
    delete code;
    MemFree(name);
    MemFree(m_text);
}

void* CScript::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CScript::operator delete(void* block)
{
    MemFree(block);
}

// Drops all earlier code first, so the script cannot run until Compile succeeds. The source text
// is kept only when the game has no code at all; otherwise codeIndex is what Compile uses.
bool CScript::LoadFromChunk(const char* recordName, int32_t index, const char* sourceText)
{
    MemFree(name);
    name = VM_StrDup(recordName);
    Script_NoteChange();
    delete code;
    code = nullptr;
    compiled = nullptr;
    codeIndex = 0;
    MemFree(m_text);
    m_text = nullptr;
    if (Code_HasAnyCode())
        codeIndex = index;
    else
        m_text = VM_StrDup(sourceText != nullptr ? sourceText : "");
    return true;
}

bool CScript::Compile()
{
    if (Code_HasCompiledCode()) {
        // Valid indices run from 0 to the count minus one: with 10 entries, 9 is accepted and 10
        // fails. The check must precede the table access below.
        if (codeIndex < 0 || codeIndex >= CompiledInterface->codeEntryCount) {
            snprintf(s_compileError, sizeof s_compileError, "code index %d is not a compiled routine", codeIndex);
            return false;
        }
        compiled = &CompiledInterface->scriptTable[codeIndex];
        return true;
    }
    if (Code_EntryCount() == 0) {
        snprintf(s_compileError, sizeof s_compileError, "the game has no code entries");
        return false;
    }
    if (codeIndex < 0 || codeIndex >= Code_EntryCount()) {
        snprintf(s_compileError, sizeof s_compileError, "code index %d is not a code entry", codeIndex);
        return false;
    }
    SetCode(new CCode(codeIndex, 0));
    return true;
}

// Takes ownership of newCode. Passing the object already held keeps it alive instead of deleting
// it.
void CScript::SetCode(CCode* newCode)
{
    if (newCode != code)
        delete code;
    code = newCode;
    Script_NoteChange();
}

const char* CScript::GetText() const
{
    return m_text != nullptr ? m_text : "";
}

const char* Script_LastCompileError()
{
    return s_compileError;
}

int32_t Script_Add(CScript* script)
{
    GrowTables(Script_TableCount + 1);
    Script_Table[Script_TableCount] = script;
    g_names[Script_TableCount] = VM_StrDup(script != nullptr ? script->name : nullptr);
    // Returns the index before the increase: with five slots filled, the script goes to slot 5, 5
    // is returned and the count becomes 6.
    return Script_TableCount++;
}

void Script_SetSlotCount(int32_t count)
{
    if (count < 0)
        count = 0;
    Script_NoteChange();
    // Slots past the new end are emptied while the tables still have their old size; going from 5
    // to 3 deletes 3 and 4. Going from 5 to 8 skips this loop, and the one below clears 5 to 7.
    for (int32_t i = count; i < Script_TableCount; ++i) {
        delete Script_Table[i];
        MemFree(g_names[i]);
    }
    if (count == 0) {
        MemFree(Script_Table);
        MemFree(g_names);
        // Nulled so that a later GrowTables starts afresh instead of resizing freed blocks.
        Script_Table = nullptr;
        g_names = nullptr;
        Script_TableCount = 0;
        return;
    }
    GrowTables(count);
    for (int32_t i = Script_TableCount; i < count; ++i) {
        Script_Table[i] = nullptr;
        g_names[i] = nullptr;
    }
    Script_TableCount = count;
}

void Script_Put(int32_t index, CScript* script, const char* name)
{
    // An index outside the table is ignored and the script is not taken over, so it still belongs
    // to the caller. The slot must exist beforehand.
    if (index < 0 || index >= Script_TableCount)
        return;
    if (Script_Table[index] != script)
        delete Script_Table[index];
    Script_NoteChange();
    MemFree(g_names[index]);
    Script_Table[index] = script;
    g_names[index] = VM_StrDup(name);
}

bool Script_IsValid(int32_t index)
{
    return Script_Get(index) != nullptr;
}

int32_t Script_Count()
{
    return Script_TableCount;
}

int32_t Script_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    // Searches from the end, so of two scripts with the same name at 2 and 7, 7 is found. Empty
    // slots are skipped and case matters.
    for (int32_t i = Script_TableCount - 1; i >= 0; --i) {
        if (Script_Table[i] != nullptr && g_names[i] != nullptr && strcmp(g_names[i], name) == 0)
            return i;
    }
    return -1;
}

const char* Script_GetName(int32_t index)
{
    if (!Script_IsValid(index) || g_names[index] == nullptr)
        return "<undefined>";
    return g_names[index];
}

void Script_FreeAll()
{
    Script_SetSlotCount(0);
}

void Script_Reset()
{
    Script_FreeAll();
}

bool Script_Execute(int32_t index, CInstance* self, CInstance* other, ScriptValue* result, ScriptArguments* args)
{
    CScript* script = Script_Get(index);
    // Leaves before the arguments are consumed, so with a missing script they remain the caller's
    // to release.
    if (script == nullptr)
        return false;
    // Null arguments, a null array and a negative count are all treated as a call without
    // arguments.
    const int32_t count = args != nullptr && args->values != nullptr && args->count > 0 ? args->count : 0;
    ScriptValue* values = count > 0 ? args->values : nullptr;
    bool succeeded = true;
    if (script->code != nullptr) {
        CCode* code = script->code;
        if (code->compiled == nullptr && code->buffer != nullptr && code->buffer->length > 0) {
            // Cleared first so that the test after the run does not see a flag left by an earlier
            // error.
            ErrorCaptured = false;
            RunCode(code, self, other, result, nullptr, count, values, nullptr);
            if (ErrorCaptured) {
                char text[1024];
                // Formatted into a local buffer first, because the last text belongs to the record
                // that the next line replaces.
                snprintf(text, sizeof text, "In script %s:\n%s", Script_GetName(index), RuntimeError_LastText());
                RuntimeError_SetLastString(new ScriptString(text));
                succeeded = false;
            }
        }
    } else if (script->compiled != nullptr && script->compiled->scriptRoutine != nullptr && !GameCodeStopped) {
        // Both globals return to the outer call's arguments when this block ends, also when a
        // fatal error unwinds through the routine.
        const ScopedRestore keepArgs(VM_CurrentArgs, values);
        const ScopedRestore keepArgCount(VM_CurrentArgCount, count);
        const ArgumentPointers pointers(values, count);
        script->compiled->scriptRoutine(self, other, result, count, pointers.Pointers());
    }
    // The call consumes its arguments.
    for (int32_t i = 0; i < count; ++i) {
        ReleaseValue(&values[i]);
        // Marked undefined after the release, so the caller's array no longer refers to what was
        // given up. This also happens when the script had nothing to run, in which case the result
        // is still true.
        SetValueUndefined(&values[i]);
    }
    return succeeded;
}
