// The miscellaneous group's built-ins that live beside the vm's state: debug
// messages and debug commands, variables read and written by name, and the
// date built-ins (DateFunctions.h).
//
// The group's event built-ins (event_perform, event_user,
// event_perform_object, event_inherited and their typed entries), the alarm
// built-ins and the game-speed built-ins act on the instances' event
// dispatch, their alarm counters and the platform's game timer, which lie in
// layers above this library; those layers register them.
#pragma once

class CInstance;
struct ScriptValue;

// Registers show_debug_message and debug_event.
void MiscFunctions_RegisterDebug();
// Registers the seven variable built-ins; the date built-ins
// (DateFunctions_Register) are the table's next row. The group's alarm
// built-ins come before them.
void MiscFunctions_Register();

// The longest text show_debug_message prints in one piece; longer texts go
// out in pieces of SHOW_DEBUG_PIECE bytes, the last one ending the line.
constexpr int SHOW_DEBUG_WHOLE = 1024;
constexpr int SHOW_DEBUG_PIECE = 1023;
