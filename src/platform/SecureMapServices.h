// The services of the secure map files (ds/SecureMap.h): the machine
// identifier of the host, Base64 and the binary buffers.
#pragma once

// Installs them; called once with the other services at the process start.
void SecureMapServices_Install();
