// Frame pacing and refresh-rate detection. Each frame must end at the game's
// rate. The frame loop can pace by sleeping; with vertical-blank timing the
// renderer paces instead: it sleeps until shortly (0.9 monitor periods)
// before the frame is due, waits for the output's vertical blank and
// presents with a sync interval. The vertical-blank waits are measured, and
// pacing falls back to sleeping for good when the output cannot be found or
// 10 of the last 59 waits took longer than 1.1 monitor periods; the
// fall-back lasts until the window is resized or moves to another display.
//
// All times are microseconds of the run-time clock (Timing_Time); waits go
// through the renderer's services (RenderServices.h: the frame loop's wait,
// or a test's), so a stepped clock never sleeps; with none, the host sleeps.
// Main thread only.
#pragma once

#include <cstdint>

struct HostSwapChain;
struct HostWindow;

// Waits that long (microseconds) through the services' frame wait.
void FramePacing_Wait(int64_t microseconds);

// Every value to its start (60 Hz, target 60, interval 0, no fall-back,
// empty ring); tests and restarts.
void FramePacing_Reset();
void FramePacing_SetRefreshRate(float hertz);
float FramePacing_GetRefreshRate();
// Chooses sleep-based timing (display_set_timing_method).
void FramePacing_SetTimingSleep(bool sleep);
bool FramePacing_IsTimingSleep();
bool FramePacing_HasFallenBack();
// A window resize clears the fall-back.
void FramePacing_ClearFallback();
int FramePacing_GetSyncInterval();
void FramePacing_SetSyncInterval(int interval);
int FramePacing_GetTargetFPS();

// The frame loop's step before each frame: stores the target rate (0 or
// less for a version-2 frame timer with no rate: nothing to pace), chooses
// the sync interval and returns how long the frame loop itself still has to
// wait, given the time spent since the last frame (0 when the vertical blank
// paces the frame instead).
int64_t FramePacing_BeginFrame(int targetFPS, int64_t spentSinceLastFrame);

// Sleeps until shortly before the frame is due and waits for the vertical
// blank; true when no sync interval is set or the frame is already late.
bool Display_WaitFrame();
// The sync interval (0 or 1) of the present and how long pacing waited.
int FramePacing_PresentInterval(int64_t* pacingWait);
// After each present: the refresh rate of the window's display; a change of
// display clears the fall-back.
void FramePacing_DetectRefreshRate(HostWindow* window);

// The drift carried to the next frame, bounded by one monitor period.
int64_t FramePacing_GetDrift();
