// The machine's identity: the text that binds secure map files to the
// machine that wrote them.
#pragma once

// The machine identifier, a new memory-manager text: the systemd machine id
// (/etc/machine-id, else /var/lib/dbus/machine-id), else the host name; ""
// when none can be read.
char* HostMachine_Id();
