// Run-time error reporting: one report per error, with the message, where it
// happened (object and event, time line moment, room creation code or shader),
// the source line of the running bytecode and the script call stack. The
// report is printed on the release console, kept as the last error and shown
// in the error dialog, where the user may abort the game.
//
// Error state: once an aborting error has been shown, every later report is
// formatted but neither shown, printed nor kept, until the relaunch back from
// a chained game clears the aborted flag. While errors are captured (the
// debugger evaluating a watch expression), ReportError only sets the
// captured flag.
//
// Names of objects come from the object table; names of events, rooms and
// time lines, the dialog and the input it clears, from the layers above
// through the services (VmServices.h).
// Main thread only.
#pragma once

class ScriptString;

// A printf-style error of a built-in or value helper: a fatal report, after
// which the game ends at once through GameEnd_Fatal with exit code 1, also
// when another game started it (that one then comes back); the call does
// not return to the code that failed. Returns at once while errors are
// captured. The message is cut at 1023 bytes.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds the full report for message (null reads as empty) and shows it
// through ShowErrorMessage, aborting when fatal. Sets the exit code to 1.
void ReportRuntimeError(const char* message, bool fatal);

// Shows one report text: the dialog (unless headless or errors are not shown),
// the last error, the release console line "ERROR!!! :: <text>" and the
// error-occurred flag; abort (or the game's abort-on-error option, or the
// user's choice) sets the aborted flag and requests the game's stop.
void ShowErrorMessage(const char* text, bool abort);

// The error dialog: true when the user chose Abort. Without a dialog
// installed nothing is shown and the answer is false.
bool ShowErrorBox(const char* text, bool allowIgnore);

// The text the error dialog shows: "\r\n", 43 underscores, "\r\n", then the
// text with every line end (CR, LF, CR LF or LF CR) as CR LF and every tab as
// seven blanks. Cut at twice the text's length plus 255 bytes. A new block
// from the memory manager (MemFree it), or null when it cannot be had.
char* RuntimeError_FormatBoxText(const char* text);

// Set once an aborting error has been shown.
extern bool ErrorAborted;
// Set by every shown error (the scripts read and clear it).
extern bool ErrorOccurred;
// While set, ReportError only sets ErrorCaptured.
extern bool ErrorCapture;
extern bool ErrorCaptured;

// The last shown error text ("" before the first).
const char* RuntimeError_LastText();
// The last error as a string record (null before the first); the caller adds
// its own reference to keep it.
ScriptString* RuntimeError_LastString();
// Replaces the last error; takes over the caller's reference (null clears it).
void RuntimeError_SetLastString(ScriptString* takesReference);
