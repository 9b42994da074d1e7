// The script and time line blocks of the resource built-ins.
#pragma once

// Registers the script rows (script_exists … script_execute) in table order.
void ScriptFunctions_Register();
// Registers the time line rows (timeline_name … timeline_max_moment).
void ScriptFunctions_RegisterTimeLines();
