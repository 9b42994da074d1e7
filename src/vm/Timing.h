// The timing clock: microseconds since the clock was first read, from the
// system's monotonic clock.
#pragma once

#include <cstdint>

int64_t Timing_Time();
