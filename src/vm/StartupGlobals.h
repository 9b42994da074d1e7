// The start-up and exit of the virtual machine's process-wide tables.
//
// The process entry calls StartupGlobals_Init right after MemoryManager_Init
// (so the tables come from the pools) and before anything else runs; the
// layers above then set up their own globals. Nothing here relies on the
// order in which C++ constructs static objects: the tables that need work
// are made by this call, in this order, and the tables that need none start
// as constant data:
//   1. the collector's generation records and root stack (constant data; the
//      root stack takes room for 128 entries on its first push);
//   2. the variable flag bytes (empty until VariableFlags_Init);
//   3. the global-name list, then the instance-name list (VarId_CreateTables);
//   4. the random generator (seeded with 0 as constant data);
//   5. the instance-id table and the step's pending lists (made with their
//      modules, empty).
// Init registers StartupGlobals_Exit to run when the process ends normally;
// Exit undoes the steps in reverse: every instance left in the instance-id
// table is deleted, the name lists and the flag bytes are freed.
//
// A relaunch with another game file runs inside the same process and does
// not run these again: a second Init does nothing, and each owner's own
// start-up and shutdown code resets what it needs.
#pragma once

void StartupGlobals_Init();
void StartupGlobals_Exit();
