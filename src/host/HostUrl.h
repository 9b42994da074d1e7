// Opening an address in the user's browser or mail program. The address is
// handed to "xdg-open" as its one argument, never through a command
// interpreter, and only http, https and mailto addresses are opened: any
// other scheme, an address without one and an address holding a control
// character are refused. Main thread only.
#pragma once

// Starts a program with an argument vector (argv[0] is the program, looked
// up on PATH; the vector ends with null). True when it was started.
using HostSpawnFn = bool (*)(const char* const* argv);

// True for an address this module opens: an http, https or mailto scheme
// (any case) and no byte below 0x20 nor 0x7F.
bool HostUrl_IsOpenable(const char* url);
// Opens the address: 0 when the opener was started, 1 when the address was
// refused or the start failed (with a line on the debug console).
int HostUrl_Open(const char* url);
// Replaces the program starter (tests); null puts the real one back.
void HostUrl_SetSpawner(HostSpawnFn spawn);
