// Starting other programs and opening documents, never through a shell: a
// program runs from an argument vector (posix_spawnp, found on PATH), and a
// document or address is handed to xdg-open as its one argument.
#pragma once

#include <string>
#include <vector>

// The words of an argument text: split at blanks, a double-quoted run kept
// as one word without its quotes.
std::vector<std::string> ExecuteProgram_SplitArguments(const char* arguments);
// Runs the program with the arguments (split as above) in the process's
// current folder; with wait, returns when it has ended, calling pump every
// 50 ms meanwhile (null: no pump). True when the program started. The wait
// is a modal one (host/HostSignal.h): an end signal ends it, the program
// sent SIGTERM, killed when it has not ended three seconds later, and
// reaped; after an end signal a program to be waited for is not started at
// all, and the call answers true, as a cancelled wait.
bool ExecuteProgram(const char* program, const char* arguments, bool wait, void (*pump)());
// Opens the target (a full path, or an http, https or mailto address) with
// xdg-open; true when xdg-open started.
bool ExecuteShell(const char* target);
