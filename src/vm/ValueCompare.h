// The three-way comparison of two whole values, used by the compiled game
// code's comparison operators and by the data structures' find and sort.
//
// The result is an order: every value equals itself, swapping the operands
// negates the result, and values of different groups sort by group: numbers
// (number, bool, int32, int64, with NaN after every other number and equal
// to NaN), then strings, arrays, pointers, undefined, objects and the rest by
// kind. Two kinds of tolerance are kept on purpose, since the game code
// relies on them: numbers within the epsilon of each other are equal, and a
// text that reads as a number compares with a number by that number (the
// text "10" equals 10). A text that does not read as a number sorts after
// every number. Arrays and objects are equal only to themselves; distinct
// ones sort by address.
#pragma once

struct ScriptValue;

// -1, 0 or +1. epsilon is the tolerance of numeric equality; report lets the
// text readers report a text that does not read as the number wanted.
int CompareValues(const ScriptValue* a, const ScriptValue* b, double epsilon, bool report);
