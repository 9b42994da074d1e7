// Script assets and the script table.
#include "vm/Script.h"

#include "vm/Code.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

CScript** g_scripts = nullptr;
int32_t g_scriptCount = 0;

}  // namespace

CScript::CScript(const char* name) : name(VM_StrDup(name)) {}

CScript::~CScript()
{
    delete code;
    MemFree(name);
}

void* CScript::operator new(size_t size)
{
    void* block = MEM_ALLOC(size);
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
}

void CScript::operator delete(void* block)
{
    MemFree(block);
}

void CScript::SetCode(CCode* newCode)
{
    if (newCode != code)
        delete code;
    code = newCode;
}

int32_t Script_Add(CScript* script)
{
    size_t size = sizeof(CScript*) * static_cast<size_t>(g_scriptCount + 1);
    if (MEM_REALLOC_PTR(g_scripts, size) == nullptr)
        FatalOutOfMemory(size);
    g_scripts[g_scriptCount] = script;
    return g_scriptCount++;
}

CScript* Script_Get(int32_t index)
{
    return index >= 0 && index < g_scriptCount ? g_scripts[index] : nullptr;
}

int32_t Script_Count()
{
    return g_scriptCount;
}

void Script_FreeAll()
{
    for (int32_t i = 0; i < g_scriptCount; ++i)
        delete g_scripts[i];
    MemFree(g_scripts);
    g_scripts = nullptr;
    g_scriptCount = 0;
}
