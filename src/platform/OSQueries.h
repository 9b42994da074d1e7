// The operating system's answers for the OS built-ins: the user's language
// and region, the system's version, the machine's identifier, whether the
// network is connected and the facts of the graphics adapter. None keeps
// state between calls.
//
// Main thread only.
#pragma once

#include <cstdint>

// A language code of the user's locale (a text kept by this module): one of
// the 120 codes the runtime knows, "--" for any other language and for no
// locale.
const char* OS_GetLanguage();
// A new text (MemFree): the user's two-letter country code, "" when the
// locale names none.
char* OS_GetRegion();
// major * 65536 + minor of the kernel's release; -1 when it cannot be read.
double OS_GetVersion();
// A new text (MemFree): the machine's identifier, or "NOT SUPPORTED".
char* OS_GetMachineId();
bool OS_IsNetworkConnected();
// The id of a new map of the graphics adapter's facts.
int32_t OS_GetInfo();
