// The path block of the resource built-ins: path assets created, copied,
// deleted, queried and edited through the path table and CPath.
#pragma once

// Registers the path rows in their table order.
void PathFunctions_Register();
