// The timing clock.
#include "vm/Timing.h"

#include <chrono>

int64_t Timing_Time()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}
