// Frame pacing on the run-time clock (vm/Timing.h): the wait that sleeps on a
// timer until one sleep margin before its deadline, spends the margin in
// naps of a millisecond with the window's messages pumped between them and
// spins the last millisecond or so on the clock alone.
//
// The sleep margin is in milliseconds, 10 until the command line, the
// options file or the game's options set it. Main thread only, except that
// other threads may call Timing_Wait (they spin without pumping, as the pump
// returns at once off the main thread).
#pragma once

#include <cstdint>

#include "vm/Timing.h"

inline constexpr int kDefaultSleepMargin = 10;
extern int SleepMargin;
// Set when "-sleepmargin" gave the margin, which the options file then
// leaves alone.
extern bool SleepMarginFromCommandLine;

// Waits for the given microseconds and returns the clock at the end (0 for a
// wait of 0 or less, which returns at once without pumping). Waits above
// 2,999,999 last 3,000,000. Ends early when the clock goes back. The naps
// inside the margin go through the sleep routine too (1 ms each).
int64_t Timing_Wait(int64_t microseconds);

// The timer sleep Timing_Wait uses (milliseconds). Tests that step the clock
// with Timing_SetSource install one that advances their clock; null returns
// to the system's timer.
using TimingSleepRoutine = void (*)(int64_t milliseconds);
void Timing_SetSleepRoutine(TimingSleepRoutine routine);
