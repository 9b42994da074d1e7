// The signals that ask the process to end: SIGTERM, SIGINT and SIGHUP (the
// terminal closed). The first one is recorded rather than obeyed at once, so
// that the runner ends the running game the normal way (its end events run,
// its files and INI written) and then the process, whichever game of a
// launcher's chain is running (vm/GameEnd.h maps the route); no game starts
// after it. The record lasts: every modal wait (the dialogs, keyboard_wait
// and mouse_wait, the desktop's file chooser, execute_program's wait for its
// program) reads it and answers at once, as cancelled, however many come
// after it. The code that runs when it comes has a few seconds to return;
// then the grace is over (GameCodeOverdue, vm/GameEnd.h) and the interpreter
// stops that code. A second signal ends the process at once with exit code
// 128 + its number, as a person at a terminal expects when the end does not
// come, and kills the child process a modal wait waits for, so that none
// outlives the runner. One handled within a quarter of a second of the first
// is a tool's repeat of it (timeout signals the process and then its
// process group) and changes nothing. The quarter is counted between the
// two handlers' runs, the only moment a signal's coming can be read: on a
// loaded machine a handler may run late, so a second request is sent a
// second or more after the first. SIGQUIT keeps its default action, an end
// with no end events, for when even the end must not run.
//
// A SIGHUP ignored when the process starts (nohup) stays ignored: the user
// asked the game to outlive its terminal. SIGINT is taken even so, since a
// shell ignores it for every command it starts in the background.
//
// SIGPIPE is ignored: a write to a closed pipe fails as an error, and the
// game goes on to its normal end.
//
// The video system is told by its hint to install no handlers of its own,
// whenever it starts. The handlers only read the clock, read and write the
// record, arm the grace's alarm, kill the waited-for child and exit the
// process: all async-signal-safe.
//
// The two rules every caller keeps, so that a signal is answered wherever
// the main thread waits: a wait loop asks HostSignal_Received on each round
// (and waits in spans short enough to notice it: a poll or sleep, not a
// blocking call that a signal coming just before it would not interrupt),
// and a blocking call that fails with EINTR (which an end signal causes:
// its handler has no SA_RESTART) is retried, or its loop goes round to the
// record, never taken for the call's failure.
#pragma once

#include <spawn.h>
#include <sys/types.h>

// Installs the handlers: without SA_RESTART for the end signals, so that a
// blocking read or wait returns early with EINTR. Runner_Main's first act,
// before anything slow.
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
// The child process a modal wait waits for, which a second end signal kills
// (SIGKILL) before the process ends; 0 when none. The waiter clears it
// before it reaps the child, while the child's id cannot yet be reused.
void HostSignal_SetWaitedChild(pid_t child);
