// The run-time clock (see Timing.h).
#include "vm/Timing.h"

#include <atomic>
#include <chrono>

namespace {

constexpr int64_t kNotStarted = INT64_MIN;

// Nanoseconds of the monotonic clock at the start; written at start-up, read
// by any thread.
std::atomic<int64_t> s_startNs{kNotStarted};
std::atomic<TimingSource> s_source{nullptr};

int64_t MonotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void Timing_Init()
{
    s_startNs.store(MonotonicNs(), std::memory_order_release);
}

int64_t Timing_Time()
{
    const TimingSource source = s_source.load(std::memory_order_acquire);
    if (source != nullptr)
        return source();
    const int64_t now = MonotonicNs();
    int64_t start = s_startNs.load(std::memory_order_acquire);
    if (start == kNotStarted) {
        // The first read starts the clock; a racing first read keeps the
        // winner's start.
        if (!s_startNs.compare_exchange_strong(start, now, std::memory_order_acq_rel))
            return (now - start) / 1000;
        start = now;
    }
    return (now - start) / 1000;
}

void Timing_SetSource(TimingSource source)
{
    s_source.store(source, std::memory_order_release);
}
