// Script assets: a named script bound to its code (a compiled routine of the
// game or a code object over the data file's bytecode), the table of scripts
// that script calls index (function id 100000 + index) with its parallel
// table of names, and Script_Execute, the one entry through which the
// runtime calls a script by index.
//
// Invariants: the two tables always have the same length (the slot count); a
// slot may be empty (null script, null name); a script's index never changes
// once placed, and run-time additions go at the end. The table owns its
// scripts and names and frees them in Script_FreeAll.
#pragma once

#include <cstddef>
#include <cstdint>

class CCode;
class CInstance;
struct CompiledCodeEntry;
struct ScriptValue;

class CScript {
public:
    // A script with a copy of the name and no code.
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Reads a script record: its name, and either the code index it runs
    // (when the game has code entries, compiled or bytecode) or its own
    // source text (copied), which a game without code keeps instead. Any
    // code the script had is dropped.
    bool LoadFromChunk(const char* recordName, int32_t codeIndex, const char* sourceText);
    // Binds the script to its code: the compiled routine of its code index,
    // else a code object over the bytecode of that index. False, with the
    // reason in Script_LastCompileError, when the index names no code entry
    // or the game has no code at all.
    bool Compile();
    // The script takes ownership of the code object (deleting one it had).
    void SetCode(CCode* code);
    // The script's code object; null for a compiled script (its routine is
    // reached through `compiled`) and before Compile.
    CCode* GetCode() const { return code; }
    // The source text the script was loaded with, or "" (a script with code
    // keeps no text). The script owns it.
    const char* GetText() const;

    void* textStream = nullptr;
    CCode* code = nullptr;
    const CompiledCodeEntry* compiled = nullptr;
    int32_t codeIndex = 0;
    char* name;

private:
    char* m_text = nullptr;
};

// The reason the last Compile failed ("" before any failure).
const char* Script_LastCompileError();

// Appends the script (the table takes it; its name slot gets a copy of the
// script's name) and returns its index.
int32_t Script_Add(CScript* script);
// Makes the table count slots long; new slots are empty, slots past the
// count are freed.
void Script_SetSlotCount(int32_t count);
// Puts the script and a copy of name at an index inside the table, freeing
// what the slot held.
void Script_Put(int32_t index, CScript* script, const char* name);
// The table's slots and their count (read through Script_Get).
extern CScript** Script_Table;
extern int32_t Script_TableCount;
// Changes whenever a script of the table may name other code than before (a
// slot or a script's code replaced or freed, any code object deleted): what
// a call site remembers of its callee holds while this stays the same.
// Never 0.
extern uint32_t Script_Generation;
inline void Script_NoteChange()
{
    if (++Script_Generation == 0)
        Script_Generation = 1;
}
// The script of an index, or null outside the table or for an empty slot.
inline CScript* Script_Get(int32_t index)
{
    return index >= 0 && index < Script_TableCount ? Script_Table[index] : nullptr;
}
// True for an index inside the table that holds a script.
bool Script_IsValid(int32_t index);
// The slot count.
int32_t Script_Count();
// The index of the script of that name (exact comparison), searched from
// the last slot down so that the highest index wins; -1 when none.
int32_t Script_FindByName(const char* name);
// The name of an index, or "<undefined>".
const char* Script_GetName(int32_t index);
// Deletes every script and name; the table becomes empty.
void Script_FreeAll();
// Before a data file is read: the same as Script_FreeAll.
void Script_Reset();

// The arguments of a script call.
struct ScriptArguments {
    int32_t count;
    ScriptValue* values;
};

// Runs the script of an index for self and other with the arguments (null:
// none) into result: its compiled routine, else its bytecode. The call
// consumes the arguments (each becomes undefined). The interpreter's current
// argument array and count are set for the call and restored afterwards, so
// a script may run scripts. False for an index without a script, and for
// bytecode that failed: the last error then reads "In script <name>:" and
// the error it met. After a fatal error has stopped the game's code
// (GameCodeStopped) nothing runs, and the call consumes its arguments all the
// same.
bool Script_Execute(int32_t index, CInstance* self, CInstance* other, ScriptValue* result, ScriptArguments* args);
