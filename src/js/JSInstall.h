// The object runtime's place in the program: the routines the value layer
// and the interpreter call (vm/JSRuntime.h's record) and the internal
// built-ins the bytecode calls.
#pragma once

// Fills g_JsServices with the runtime's routines.
void JS_InstallServices();
// Registers the internal built-ins ("@@try_hook@@" ...) in the order of
// their table.
void JS_RegisterInternalFunctions();
