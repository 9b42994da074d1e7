// The run-time clock: 64-bit signed microseconds since Timing_Init, read from
// the system's monotonic clock. Every time the runtime keeps (frame pacing,
// the frame timer, debugger ticks) is on this scale.
//
// The clock never overflows in practice: the system clock is read in
// nanoseconds and the difference is taken before the division, so there is
// no product of counts and frequency to outgrow 64 bits.
//
// Timing_Time may be called from any thread. Timing_Init and
// Timing_SetSource run on the main thread before other threads read the
// clock (start-up, and tests).
#pragma once

#include <cstdint>

// Starts the clock at 0. Until it is called the clock starts at its first
// read.
void Timing_Init();

// Microseconds since the clock started.
int64_t Timing_Time();

// Replaces the system clock with source (microseconds, whatever scale the
// source keeps; Timing_Init does not rebase it). Whole-program tests step
// time with it instead of sleeping. Null returns to the system clock.
using TimingSource = int64_t (*)();
void Timing_SetSource(TimingSource source);
