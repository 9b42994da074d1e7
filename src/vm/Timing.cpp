// The run-time clock and the game timer (see Timing.h).
#include "vm/Timing.h"

#include <atomic>
#include <chrono>

namespace {

constexpr int64_t kNotStarted = INT64_MIN;
// A frame length beyond this (rates below about one frame in 11 days) is cut
// to it, so the timer's sums stay far inside 64 bits.
constexpr double kLongestFrame = 1e12;

// Nanoseconds of the monotonic clock at the start; written at start-up, read
// by any thread.
std::atomic<int64_t> s_startNs{kNotStarted};
std::atomic<TimingSource> s_source{nullptr};

int64_t MonotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CFrameTimer GameTimer;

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

void CFrameTimer::Reset()
{
    SetFPS(m_fps);
}

void CFrameTimer::SetFPS(double fps)
{
    m_accumulated = 0;
    m_fps = fps;
    m_lastTime = fps > 0.0 ? Timing_Time() : 0;
    m_delta = 0;
    m_paused = false;
}

void CFrameTimer::Update()
{
    int64_t next;
    if (m_fps > 0.0) {
        double frame = 1000000.0 / m_fps;
        if (frame > kLongestFrame)
            frame = kLongestFrame;
        next = m_lastTime + static_cast<int64_t>(frame);
    } else {
        next = Timing_Time();
    }
    m_delta = next - m_lastTime;
    if (!m_paused)
        m_accumulated += m_delta;
    m_lastTime = next;
}

double CFrameTimer::GetFPS() const
{
    if (m_fps > 0.0)
        return m_fps;
    if (m_delta > 0)
        return 1000000.0 / static_cast<double>(m_delta);
    return 30.0;
}
