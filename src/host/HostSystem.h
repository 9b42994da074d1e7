// What the operating system says about itself and the machine: the user's
// locale, the kernel's release, the machine's identifier and whether a
// network interface is up. Nothing here keeps state.
#pragma once

#include <string>

// The user's locale name as the environment gives it (LC_ALL, then
// LC_MESSAGES, then LANG; "ll_CC.encoding@modifier"), "" when none is set.
std::string HostSystem_LocaleName();
// The kernel's release text ("6.1.0-13-amd64"), "" when it cannot be read.
std::string HostSystem_Release();
// The machine's identifier (/etc/machine-id, then the D-Bus copy), ""
// when neither can be read.
std::string HostSystem_MachineId();
// True when an interface other than the loopback is up and running with an
// internet address.
bool HostSystem_NetworkUp();
