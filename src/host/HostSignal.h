// The signals that ask the process to end: SIGTERM, SIGINT and SIGHUP (the
// terminal closed). The first one is recorded rather than obeyed at once, so
// that the runner ends the running game the normal way (its end events run,
// its files and INI written) and then the process, whichever game of a
// launcher's chain is running (vm/GameEnd.h maps the route). The record
// lasts: every modal wait (the dialogs, keyboard_wait and mouse_wait, the
// desktop's file chooser) reads it and answers at once, as cancelled,
// however many come after it. The code that runs when it comes has a few
// seconds to return; then the grace is over (GameCodeOverdue, vm/GameEnd.h)
// and the interpreter stops that code. A second signal ends the process at
// once with exit code 128 + its number, as a person at a terminal expects
// when the end does not come; one within a quarter of a second of the first
// is a tool's repeat of it and changes nothing.
//
// SIGPIPE is ignored: a write to a closed pipe fails as an error, and the
// game goes on to its normal end.
//
// The video system is told by its hint to install no handlers of its own,
// whenever it starts. The handlers only read the clock, read and write the
// record, arm the grace's alarm and exit the process: all async-signal-safe.
#pragma once

#include <spawn.h>

// Installs the handlers: without SA_RESTART for the end signals, so that a
// blocking read or wait returns early with EINTR.
void HostSignal_Install();
// The number of the first end signal received, or 0.
int HostSignal_Received();
// Once an end signal has come: the code that runs next (the game's end) has
// a grace of its own, counted from now.
void HostSignal_StartGrace();
// The attributes every child process is started with (posix_spawn): SIGPIPE
// back at its default action, since an ignored signal stays ignored across
// exec and a child's own pipes (a shell's) expect it.
const posix_spawnattr_t* HostSignal_ChildAttributes();
