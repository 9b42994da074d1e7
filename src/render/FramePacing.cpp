// Frame pacing and refresh-rate detection (see FramePacing.h).
#include "render/FramePacing.h"

#include <cmath>

#include "console/Console.h"
#include "host/HostSwapChain.h"
#include "render/Display.h"
#include "render/RenderServices.h"
#include "vm/Timing.h"

namespace {

// One slot stays free so that read == write can mean an empty ring, so 60 slots hold at most 59
// waits.
constexpr int kRing = 60;

struct PacingState {
    float refreshRate = 60.0f;
    int targetFPS = 60;
    int syncInterval = 0;
    bool timingSleep = false;
    bool fellBack = false;
    int64_t lastEnd = -1;
    int64_t endBefore = -1;
    // Positive after frames that ended early, which puts the next due time later; negative after
    // late ones, which brings it forward.
    int64_t drift = 0;
    int64_t ring[kRing] = {};
    int read = 0;
    int write = 0;
    // Count of the waits now in the ring that were over the limit, kept up as entries come and go
    // so the ring is not rescanned.
    int longWaits = 0;
    // No display seen yet, so the first detection counts as a change of display.
    int display = -1;
};

PacingState s_pacing;

void EmptyRing()
{
    s_pacing.read = s_pacing.write = s_pacing.longWaits = 0;
}

void FallBack(const char* line)
{
    DebugConsole->Output("%s", line);
    s_pacing.fellBack = true;
    EmptyRing();
}

// Records one vertical-blank wait; the ring keeps the last 59.
void RecordWait(int64_t duration, float period)
{
    // At 60 Hz the period is about 16667, so waits above about 18333 count as long.
    const float limit = 1.1f * period;
    const int next = (s_pacing.write + 1) % kRing;
    // A full ring gives up its oldest wait first, and that wait's share of longWaits goes with it;
    // otherwise long waits from far back would still count towards the 10.
    if (next == s_pacing.read) {
        if (static_cast<float>(s_pacing.ring[s_pacing.read]) > limit)
            --s_pacing.longWaits;
        s_pacing.read = (s_pacing.read + 1) % kRing;
    }
    s_pacing.ring[s_pacing.write] = duration;
    if (static_cast<float>(duration) > limit)
        ++s_pacing.longWaits;
    s_pacing.write = next;
    if (s_pacing.longWaits >= 10)
        FallBack("Vsync wait times out of bounds - reverting to sleep based timing\n");
}

}  // namespace

void FramePacing_Wait(int64_t microseconds)
{
    g_RenderServices.frameWait(microseconds);
}

void FramePacing_Reset()
{
    s_pacing = PacingState();
}

void FramePacing_SetRefreshRate(float hertz)
{
    // The rate is a divisor in the pacing sums, so zero and negative values leave the old one in
    // place.
    if (hertz > 0.0f)
        s_pacing.refreshRate = hertz;
}

float FramePacing_GetRefreshRate()
{
    return s_pacing.refreshRate;
}

void FramePacing_SetTimingSleep(bool sleep)
{
    s_pacing.timingSleep = sleep;
}

bool FramePacing_IsTimingSleep()
{
    return s_pacing.timingSleep;
}

bool FramePacing_HasFallenBack()
{
    return s_pacing.fellBack;
}

void FramePacing_ClearFallback()
{
    s_pacing.fellBack = false;
}

int FramePacing_GetSyncInterval()
{
    return s_pacing.syncInterval;
}

void FramePacing_SetSyncInterval(int interval)
{
    s_pacing.syncInterval = interval;
}

int FramePacing_GetTargetFPS()
{
    return s_pacing.targetFPS;
}

int64_t FramePacing_GetDrift()
{
    return s_pacing.drift;
}

int64_t FramePacing_BeginFrame(int targetFPS, int64_t spentSinceLastFrame)
{
    const bool noRate = targetFPS <= 0;
    s_pacing.targetFPS = noRate ? 60 : targetFPS;
    bool loopWaits = !noRate;
    if (!s_pacing.timingSleep && !s_pacing.fellBack) {
        s_pacing.syncInterval = Display_GetVSync() ? 1 : 0;
        if (!noRate) {
            // 60 Hz at 30 fps gives 2, so the interval becomes 2 and the loop does not wait. 144
            // Hz at 60 fps gives 2.4, too far from a whole number, so the loop sleeps instead.
            const float ratio = s_pacing.refreshRate / static_cast<float>(s_pacing.targetFPS);
            const float whole = std::nearbyint(ratio);
            if (std::fabs(ratio - whole) < 0.1f && whole < 5.0f) {
                const int n = static_cast<int>(whole);
                if (n > s_pacing.syncInterval)
                    s_pacing.syncInterval = n;
                loopWaits = false;
            }
        }
    }
    if (!loopWaits)
        return 0;
    // At 60 fps with 5000 already spent, 16666 - 5000 leaves 11666.
    int64_t wait = 1000000 / s_pacing.targetFPS - spentSinceLastFrame;
    if (wait < 0)
        wait = 0;
    return wait < 1000000 ? wait : 1000000;
}

bool Display_WaitFrame()
{
    s_pacing.endBefore = s_pacing.lastEnd;
    const int64_t now = Timing_Time();
    if (s_pacing.lastEnd == -1)
        s_pacing.lastEnd = now;
    const float period = 1000000.0f / s_pacing.refreshRate;
    const int64_t frame = static_cast<int64_t>(1000000.0f / static_cast<float>(s_pacing.targetFPS));
    bool result = false;
    if (Display_GetResetCountdown() == 1) {
        result = false;
    } else if (s_pacing.syncInterval <= 0) {
        result = true;
    } else {
        const int64_t elapsed = now - s_pacing.lastEnd;
        if (elapsed - s_pacing.drift >= frame) {
            result = true;
        } else {
            // Wakes 0.9 periods before the due time. At 60 Hz and 30 fps with 10000 elapsed and no
            // drift: 33333 - 15000 - 10000 = 8333. The vertical-blank wait covers the rest.
            float sleep = static_cast<float>(frame) - 0.9f * period - static_cast<float>(elapsed) +
                          static_cast<float>(s_pacing.drift);
            sleep = sleep < 0.0f ? 0.0f : sleep > 1000000.0f ? 1000000.0f : sleep;
            FramePacing_Wait(static_cast<int64_t>(sleep));
            HostOutput output;
            HostSwapChain* chain = Display_GetSwapChain();
            if (chain == nullptr || HostSwapChain_GetContainingOutput(chain, &output) < 0) {
                FallBack("Vsync timing not supported in this output configuration - reverting to sleep-based "
                         "timing\n");
            } else {
                const int64_t before = Timing_Time();
                FramePacing_Wait(HostOutput_TimeToVBlank(output, before));
                RecordWait(Timing_Time() - before, period);
            }
        }
    }
    const int64_t end = Timing_Time();
    s_pacing.lastEnd = end;
    if (s_pacing.endBefore != -1) {
        // A frame of 40000 against a due 33333 adds -6667, so the next one is due that much
        // sooner. The bound of one period keeps a long stall from being made up by a run of
        // hurried frames.
        s_pacing.drift += frame - (end - s_pacing.endBefore);
        const int64_t bound = static_cast<int64_t>(period);
        if (s_pacing.drift > bound)
            s_pacing.drift = bound;
        if (s_pacing.drift < -bound)
            s_pacing.drift = -bound;
    }
    return result;
}

int FramePacing_PresentInterval(int64_t* pacingWait)
{
    *pacingWait = 0;
    if (s_pacing.timingSleep || s_pacing.fellBack)
        return Display_GetVSync() ? 1 : 0;
    const int64_t start = Timing_Time();
    const bool ready = Display_WaitFrame();
    *pacingWait = Timing_Time() - start;
    // Interval 0 comes back only when the wait reported ready and no sync interval is set. Larger
    // intervals still present with 1, since Display_WaitFrame has already slept through the extra
    // periods.
    return !ready || s_pacing.syncInterval != 0 ? 1 : 0;
}

void FramePacing_DetectRefreshRate(HostWindow* window)
{
    const int display = HostWindow_GetDisplay(window);
    if (display != s_pacing.display) {
        s_pacing.display = display;
        s_pacing.fellBack = false;
        EmptyRing();
    }
    HostDisplayMode mode;
    if (!HostDisplay_GetCurrentMode(window, &mode) || mode.refreshRate <= 0)
        return;
    const float f = static_cast<float>(mode.refreshRate);
    const float larger = f > s_pacing.refreshRate ? f : s_pacing.refreshRate;
    const float smaller = f > s_pacing.refreshRate ? s_pacing.refreshRate : f;
    // A difference of up to 1% keeps the stored rate: 59.94 survives a mode that reports 60 (ratio
    // 1.001), while 60 gives way to 59 (1.017).
    if (larger / smaller > 1.01f)
        s_pacing.refreshRate = f;
}
