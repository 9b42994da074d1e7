// The object runtime's place in the program: the routines the value layer
// and the interpreter call (vm/JSRuntime.h's record).
#pragma once

// Fills g_JsServices with the runtime's routines.
void JS_InstallServices();
