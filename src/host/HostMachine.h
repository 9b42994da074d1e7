// The machine: its identity (the text that binds secure map files to the
// machine that wrote them) and its random source.
#pragma once

#include <cstddef>

// The machine identifier, a new memory-manager text: the systemd machine id
// (/etc/machine-id, else /var/lib/dbus/machine-id), else the host name; ""
// when none can be read.
char* HostMachine_Id();

// Fills the bytes from the system's random source; false when it cannot.
bool HostMachine_RandomBytes(void* bytes, size_t count);
