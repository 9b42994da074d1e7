// The one ordered table of built-in registrations: every group of built-in
// functions and every run of built-in variables, listed in the order of
// their ids. Compiled game code names a built-in by its registry index, so
// the position of a row is part of the data file's contract; the pinned
// registry lists of tests/e2e (BuiltinRegistry-v1.txt, -v2.txt) and the
// variable-id test guard it.
//
// The rows with no registrar ("HighScore..", "Buffers..", "Networking..")
// only trace their group's name in its place: the highscore built-ins take
// their ids in the "Interaction.." rows (the table itself loads once the
// save folder is known), and the buffer and network built-ins came after
// ids were pinned, so their rows sit at the end of the table.
//
// How a new group joins: it appends its row at the end of the table, after
// every id already pinned, so no id compiled code names moves. Its
// registrar is one call that registers its own table of rows
// (BuiltinFunction_RegisterRows), defined in the file that holds the
// built-ins, and the pinned registry lists gain its names. That file reads
// its arguments, sets its results and checks its counts through
// vm/BuiltinApi.h.
//
// Main thread only.
#pragma once

// Registers every built-in function group in its fixed order, tracing each
// group's name; the header pre-pass calls it once the version-2 flag is
// known (some groups have rows of one kind of runtime only).
void Builtins_RegisterFunctions();
// Registers one group's rows alone (tests of a group's ids relative to its
// first row); the name is the group's trace name, e.g. "Graphic..".
void Builtins_RegisterGroup(const char* group);
// Registers every built-in variable in its fixed order; the registry must
// be empty.
void Builtins_RegisterVariables();
