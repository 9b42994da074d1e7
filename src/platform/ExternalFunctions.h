// The external call built-ins: external_define and external_define0 to
// external_define8 describe a function of a native library of the game's
// folder, external_call and external_call0 to external_call8 call it,
// external_free unloads its library (platform/Dll.h does the work). They are
// registered only while external calls are allowed: not with "-steam", not
// for a data file with the store flag and not for a game started by another.
//
// Main thread only.
#pragma once

void ExternalFunctions_Register();
