// Frame waits (see TimingWait.h).
#include "platform/TimingWait.h"

#include "host/HostThread.h"
#include "platform/Window.h"
#include "vm/MainLoop.h"
#include "vm/Timing.h"

int SleepMargin = kDefaultSleepMargin;
bool SleepMarginFromCommandLine = false;

namespace {

constexpr int64_t kLongestWait = 3000000;
// The last millisecond of a wait is spun on the clock alone: a timer nap
// wakes some tens of microseconds late, and a shorter spin burns less of a
// core each frame.
constexpr int64_t kSpinWindow = 1000;

TimingSleepRoutine s_sleep = HostThread_Sleep;

}  // namespace

void Timing_SetSleepRoutine(TimingSleepRoutine routine)
{
    s_sleep = routine != nullptr ? routine : HostThread_Sleep;
}

int64_t Timing_Wait(int64_t microseconds)
{
    if (microseconds <= 0)
        return 0;
    if (microseconds > kLongestWait - 1)
        microseconds = kLongestWait;
    const int64_t start = Timing_Time();
    const int64_t deadline = start + microseconds;
    // A negative margin would sleep past the deadline: it counts as 0.
    const int64_t margin = SleepMargin > 0 ? SleepMargin : 0;
    const int64_t sleepMs = (microseconds - margin * 1000) / 1000;
    if (sleepMs > 0)
        s_sleep(sleepMs);
    // Inside the margin the wait naps a millisecond at a time until the spin
    // is left, so the process does not burn a core. The messages are pumped
    // once, as late as that, so what arrived during the wait reaches the next
    // step: pumping on every turn cost more than the naps themselves.
    int64_t now = Timing_Time();
    while (now >= start && deadline - now > kSpinWindow) {
        s_sleep(1);
        now = Timing_Time();
    }
    Window_Pump();
    now = Timing_Time();
    while (now >= start && now < deadline)
        now = Timing_Time();
    return now;
}
