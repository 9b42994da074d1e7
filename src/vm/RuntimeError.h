// Run-time error reporting of built-ins and value helpers.
//
// ReportError formats its message into a bounded 1024-byte text (longer
// messages are cut there), writes "ERROR!!! :: <text>" on the release console
// and keeps the text as the last error. The full report (context, source line,
// call stack, the error dialog and the end of the game) is built on top of
// this entry point; until then a report returns to its caller, which goes on
// with its error result.
#pragma once

void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of the last reported error ("" before the first) and the number of
// errors reported since the start of the process.
const char* Error_LastText();
int Error_Count();
