// A per-step log of the collector's own work on the main thread, for games
// run to check the collector from outside (tests/e2e/CollectorSuite.py).
// When the environment names a file in FARVANE_GC_STEP_LOG, each tick
// appends one line "CPU METHODS METHOD_CPU": the main thread's CPU time the
// tick took less its dispose methods' bodies, the methods it ran and the
// CPU time of their bodies (microseconds). Without the variable the guards
// below cost one test each. Main thread only.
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
