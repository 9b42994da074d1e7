// A per-step log of the collector's own work on the main thread, for games
// run to check the collector from outside (tests/e2e/CollectorSuite.py).
// When the environment names a file in FARVANE_GC_STEP_LOG, each tick
// appends one line "CPU METHODS METHOD_CPU MAIN_CPU": the main thread's CPU
// time the tick took less its dispose methods' bodies, the methods it ran,
// the CPU time of their bodies, and the main thread's CPU time so far at the
// tick's end (microseconds; read from outside every tenth of a second, a
// game of a second or less was measured up to a tenth of a second short).
// The bodies are timed on the wall clock, and their CPU time is that of the
// run of methods they belong to in the same proportion: read for each body,
// the thread's CPU clock (a system call of 1.3 us here) doubled the cost of
// a short method, and the games logged ran fewer methods a tick than the
// same games unlogged. Without the variable the guards below cost one test
// each. Main thread only.
#pragma once

#include <cstdint>

// Held by GC_Tick for the length of a tick: writes the tick's line.
class GCStepLogTick {
public:
    GCStepLogTick();
    ~GCStepLogTick();
    GCStepLogTick(const GCStepLogTick&) = delete;
    GCStepLogTick& operator=(const GCStepLogTick&) = delete;

private:
    int64_t m_start;
};

// Held for the length of a run of dispose methods: the CPU time of their
// bodies is the run's, in the proportion of their wall time.
class GCStepLogMethods {
public:
    GCStepLogMethods();
    ~GCStepLogMethods();
    GCStepLogMethods(const GCStepLogMethods&) = delete;
    GCStepLogMethods& operator=(const GCStepLogMethods&) = delete;

private:
    int64_t m_cpuStart;
    int64_t m_wallStart;
};

// Held for the length of a dispose method's body: its CPU time is the
// game's, not the collector's.
class GCStepLogMethod {
public:
    GCStepLogMethod();
    ~GCStepLogMethod();
    GCStepLogMethod(const GCStepLogMethod&) = delete;
    GCStepLogMethod& operator=(const GCStepLogMethod&) = delete;

private:
    int64_t m_start;
};
