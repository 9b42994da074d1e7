// The built-in variable table: every built-in variable registered once, at
// start-up, in the fixed order whose positions are the variables' ids (0 to
// 212): each group's table of rows, in its run of ids, and the few variables
// whose data the room layer holds (layer, delta_time, fps_real) with the two
// constant ones registered among them (display_aa, webgl_enabled).
//
// Ids below BUILTIN_FIRST_GLOBAL_ID belong to an instance; the rest are
// global. Ids 203 and 204 name no variable: two reserved records keep the
// later ids in their places; they read undefined and refuse writes.
#pragma once

#include <cstdint>

constexpr int32_t BUILTIN_FIRST_GLOBAL_ID = 87;

// Registers the whole table into the variable registry (which must be
// empty).
void BuiltinVariables_Init();
// Ids 0 to 86.
void BuiltinVariables_RegisterInstance();
// Ids 87 to 212.
void BuiltinVariables_RegisterGlobal();
