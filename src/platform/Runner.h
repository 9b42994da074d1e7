// The start-up and shutdown driver and the restart loop around them: one
// pass initialises every subsystem, reads the game file, opens the window,
// loads, prepares and starts the game, runs the main loop, and afterwards
// frees everything again. A pass repeats when a game asked for another game
// file or an "-exit" file is due.
//
// The order of the start-up steps is fixed and every step writes its line on
// the trace console before it runs ("-debugoutput" shows them): later steps
// rely on earlier ones (the window exists before graphics start, the
// built-in registry is filled while the header is read, the first room
// starts only once every asset is prepared). Steps of layers still to come
// keep their lines and their places.
//
// A pass whose game file cannot be read or scanned, whose load or
// preparation fails, or whose graphics do not start runs no frame and ends
// with exit code 1.
//
// Main thread only.
#pragma once

#include <cstdint>

// The time the pass started, seconds since 1970 (the date built-ins read it).
extern int64_t RunnerStartTime;

// The whole life of the process: the process-wide tables, the at-sign
// moves, then passes until no relaunch is due. Returns the exit code.
int Runner_Main(int count, const char* const* words);

// The process-wide start once per process: memory manager, tables, error
// report names, the process entry's state with the words.
void Runner_ProcessStart(int count, const char* const* words);
// Frees what Runner_ProcessStart and the passes left; returns the exit code.
int Runner_ProcessEnd();

// One pass, in three parts so that tests can run a pass frame by frame:
// the start (game file, command line, Runner_Init, Runner_StartUp); one
// main-loop pass (an iteration and the message pump), false once the game
// no longer runs; the end (game end, shutdown, relaunch, run state freed).
void Runner_PassStart();
bool Runner_PassIterate();
void Runner_PassEnd();

// The steps of a pass.
bool Runner_Init();
void Runner_StartUp();
bool DoTheWork();
void Runner_Shutdown();
// A fatal error's end, from inside the game's code, which it never returns
// to: the native stack unwinds to the pass step that ran the code (Runner.cpp
// says how and why), the code is dropped, and the pass ends as after a
// normal game end (the rooms ended, the game's open files and INI file
// written, everything freed) without running more of the game's code. A
// game launched by another then goes back to it in the next pass, however
// many games failed before; otherwise the process exits with code. An error
// met while the pass ends, off the main thread or with no pass step below
// exits at once.
[[noreturn]] void Runner_EndProcess(int code);
// The memory manager's failure callback: a fatal run-time error.
void Runner_OnAllocFailure(const char* text, int fatal);
