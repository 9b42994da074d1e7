// The run-time clock: 64-bit signed microseconds since Timing_Init, read from
// the system's monotonic clock. Every time the runtime keeps (frame pacing,
// the frame timer, debugger ticks) is on this scale.
//
// The clock never overflows in practice: the system clock is read in
// nanoseconds and the difference is taken before the division, so there is
// no product of counts and frequency to outgrow 64 bits.
//
// The version-2 runtime's game timer lives here too: the header reader gives
// it the game's frames per second, game start sets it again, and the main
// loop paces frames by it.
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

// The game timer: with a frame rate, each update advances exactly one
// frame's length (trunc(1,000,000 / fps) microseconds) whatever the clock
// says; with a rate of 0 it follows the clock.
class CFrameTimer {
public:
    // Restarts at the current rate.
    void Reset();
    // Restarts at fps frames per second (0 or less: follow the clock).
    void SetFPS(double fps);
    void Update();
    // The rate when above 0; else 1,000,000 / the last frame's length when
    // that is above 0; else 30.
    double GetFPS() const;
    // The rate last set (0 or less: the timer follows the clock).
    double TargetFPS() const { return m_fps; }

    void SetPaused(bool paused) { m_paused = paused; }
    int64_t Accumulated() const { return m_accumulated; }
    int64_t LastTime() const { return m_lastTime; }
    int64_t Delta() const { return m_delta; }

private:
    int64_t m_accumulated = 0;
    int64_t m_lastTime = 0;
    bool m_paused = false;
    double m_fps = 0.0;
    int64_t m_delta = 0;
};

// The version-2 runtime's game timer (main thread only).
extern CFrameTimer GameTimer;
