// The few built-in variables whose data the room layer holds (layer,
// delta_time) with the two constant ones registered among them
// (display_aa, webgl_enabled), and the facts of the variable table's ids.
// The table is registered once, at start-up, in the fixed order whose
// positions are the variables' ids (0 to 212): platform/Builtins.cpp.
//
// Ids below BUILTIN_FIRST_GLOBAL_ID belong to an instance; the rest are
// global. Ids 203 and 204 name no variable: two reserved records keep the
// later ids in their places; they read undefined and refuse writes.
#pragma once

#include <cstdint>

constexpr int32_t BUILTIN_FIRST_GLOBAL_ID = 87;

// The room layer's runs of the table (platform/Builtins.cpp orders them):
// display_aa, delta_time, webgl_enabled and layer among the instance
// variables.
void BuiltinVariables_RegisterDisplayAndLayer();
