// Script assets: a named script owning its code object, and the table of
// scripts that script calls index (function id 100000 + index).
//
// Invariants: a script's index never changes once added; the table owns its
// scripts and deletes them in Script_FreeAll.
#pragma once

#include <cstddef>
#include <cstdint>

class CCode;
struct CompiledCodeEntry;

class CScript {
public:
    // A script with a copy of the name and no code.
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The script takes ownership of the code object (deleting one it had).
    void SetCode(CCode* code);
    CCode* GetCode() const { return code; }

    void* textStream = nullptr;
    CCode* code = nullptr;
    const CompiledCodeEntry* compiled = nullptr;
    int32_t codeIndex = 0;
    char* name;
};

// Appends the script (the table takes it) and returns its index.
int32_t Script_Add(CScript* script);
// The script of an index, or null outside the table.
CScript* Script_Get(int32_t index);
int32_t Script_Count();
// Deletes every script and empties the table.
void Script_FreeAll();
