// The three-way comparisons of two whole values.
//
// CompareValues is the comparison of the compiled game code's comparison
// operators, of action_if_variable and array_equals, and of the data
// structures' finds, list sort and extremes. It is not an order: a NaN
// compares greater than anything, itself included; a number against a text
// that reads as no number is +1 whichever comes first, and so is any pair of
// kinds it does not relate (two objects, even one object and itself). Within
// the epsilon numbers are equal, so equality is not transitive either.
// The list sort (ds/DsListSort.cpp) finds the insertion sort's order fast
// by relying on how this reads each kind of value against each other kind
// (the items of one class that a value stops are a prefix or a suffix of
// one order of the class): a change here must keep that file's rule, and
// its test DsListSort.RandomListsOfEveryKindUnderEveryEpsilon checks it.
//
// OrderValues relates every pair of values, for the places that need an
// answer for any pair: map keys, which must find themselves, and the grid's
// sort by column. Every value equals itself, swapping the operands negates
// the result, and values of different groups sort by group: numbers (number,
// bool, int32, int64, with NaN after every other number and equal to NaN),
// then strings, arrays, pointers, undefined, objects and the rest by kind.
// Two tolerances are kept from the comparison: numbers within the epsilon of
// each other are equal, and a text that reads as a number compares with a
// number by that number (the text "10" equals 10); a text that does not read
// as a number sorts after every number. Arrays and objects are equal only to
// themselves; distinct ones sort by address.
//
// Those tolerances make it no order: equality within the epsilon is not
// transitive, and texts that read as numbers compare with each other as
// texts, so the text "9" equals 9, which is below 10, which equals the text
// "10", which is below the text "9": three values can compare in a cycle.
// Only a sort that asks nothing of the comparison may use it (the grid's
// merge sort, ds/DsGrid.cpp); the C++ library's sorts, which are undefined
// on such a comparison, must not be handed it.
#pragma once

struct ScriptValue;

// -1, 0 or +1. epsilon is the tolerance of numeric equality; report lets the
// text readers report a text that does not read as the number wanted.
int CompareValues(const ScriptValue* a, const ScriptValue* b, double epsilon, bool report);
// -1, 0 or +1; nothing is reported.
int OrderValues(const ScriptValue* a, const ScriptValue* b, double epsilon);
