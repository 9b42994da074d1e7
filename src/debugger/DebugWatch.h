// The debugger's expressions: watches (sub-command 10) and breakpoint
// conditions, compiled by the debugger and run in the paused code's
// context.
//
// A compiled expression: counted name bytes (unused); u32 code size and the
// bytecode; u32 variable count, each a counted name, u32 occurrence count
// and per occurrence {u32 scope kind (0 global, 1 instance, 2 local, 3
// any), u32 offset}: the operand word at offset + 4 takes the low 28 bits
// of the variable's id; u32 function count, each a counted name and u32
// occurrence count with per occurrence a u32 offset: the operand word at
// offset + 4 takes the function's id; u32 local count and their names; u32
// patch count, per patch a u32 offset: the word at offset - 4 becomes a
// push of the 32-bit integer at offset. Every offset is checked against
// the bytecode, and the bytecode passes the interpreter's own checks
// before it runs; a run-time error ends it quietly.
//
// Main thread only.
#pragma once

class DebugPacketWriter;
class DebugPacketReader;
struct ScriptValue;

// Runs the expression; the result, or the string "Unable to evaluate"
// after an error (false then).
bool Debug_EvaluateWatch(DebugPacketReader& expression, ScriptValue* result);
void Debug_ReadWatches(DebugPacketWriter& reply, DebugPacketReader& request);
// Whether the break word the paused frame met stops the game: its
// breakpoint's condition holds (above 0.5) or cannot be evaluated, or it
// has none.
bool Debug_BreakHolds();
