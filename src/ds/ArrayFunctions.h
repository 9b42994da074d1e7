// The array built-ins: create, measure, read, write, copy and compare the
// shared array record an argument points at. Writes go to that record for
// every value sharing it (no copy-on-write); indices are flat (row * 32000 +
// column) or row and column.
//
// Every complaint is a fatal report (ReportError); the checks run before any
// write, so a wrong count or kind leaves every array untouched.
#pragma once

// Registers the array built-ins (a row of platform/Builtins.cpp's table, at
// their place among the maths built-ins).
void ArrayFunctions_Register();
