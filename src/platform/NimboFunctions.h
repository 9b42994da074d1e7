// The service built-ins: achievements, cloud saving, advertising, analytics,
// URLs, system and device queries, the GUI size and application-surface
// switches, running another game file, and the
// console-platform names this platform answers with -1. There are no
// service back ends here: the achievement, advertising, analytics, cloud
// and rating built-ins check their arguments and answer a fixed value.
#pragma once

#include <string>

// Registers the group's rows in their fixed order; the console-platform
// names (NimboFunctionsConsole.cpp) are the table's next row.
void NimboFunctions_Register();
void NimboFunctions_RegisterConsoleNames();
// The game id the derived device id ("udid" of os_get_info) is keyed with.
// An HMAC-SHA1 of /etc/machine-id under the key, as 40 hex digits; "NOT
// SUPPORTED" when the machine id cannot be read.
std::string NimboFunctions_DeviceId(const std::string& machineId, const std::string& key);
