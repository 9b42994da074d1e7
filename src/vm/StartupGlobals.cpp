// Start-up and exit of the virtual machine's process-wide tables.
#include "vm/StartupGlobals.h"

#include <cstdlib>

#include "vm/InstanceIdMap.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

bool g_started = false;

void ExitAtProcessEnd()
{
    StartupGlobals_Exit();
}

}  // namespace

void StartupGlobals_Init()
{
    if (g_started)
        return;
    g_started = true;
    VarId_CreateTables();
    atexit(ExitAtProcessEnd);
}

void StartupGlobals_Exit()
{
    InstanceIdMap_DeleteAll();
    VarId_FreeTables();
    VariableFlags_Free();
}
