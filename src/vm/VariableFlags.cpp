// The flag bytes of user variables (1 marks a global).
#include "vm/Variables.h"

#include "vm/MemoryManager.h"
#include "vm/VarId.h"
#include "vm/cArray.h"

namespace {

// Empty until VariableFlags_Init; constant-initialised, so no start-up code
// runs for it.
cARRAY_STRUCTURE<uint8_t> g_variableFlags;

}  // namespace

void VariableFlags_Init()
{
    g_variableFlags.Free();
    if (!g_variableFlags.SetLength(VARIABLE_FLAG_COUNT))
        FatalOutOfMemory(VARIABLE_FLAG_COUNT);
}

void VariableFlags_Free()
{
    g_variableFlags.Free();
}

uint8_t VariableFlags_Get(int32_t id)
{
    if (id < VARIABLE_ID_USER_BASE)
        return 0;
    const uint8_t* flag = g_variableFlags.Get(id - VARIABLE_ID_USER_BASE);
    return flag != nullptr ? *flag : 0;
}

cARRAY_STRUCTURE<uint8_t>& VariableFlags_Table()
{
    return g_variableFlags;
}
