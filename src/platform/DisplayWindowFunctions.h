// The display and window built-ins over the display back ends of the
// renderer and the window operations: the desktop's size, depth, refresh
// rate and mouse, display mode changes with the device reset they need, the
// deferred display reset, the sleep margin and timing method of the frame
// pacing, and the window's position, size, limits, caption, colour, cursor,
// full screen state, mouse and visible rectangles. Several do nothing on
// this platform, as their counterparts always have.
//
// A built-in given fewer arguments than it takes does nothing and writes no
// result. A display mode change that the display refuses resets nothing,
// so no surface is lost for a change that did not happen.
// Main thread only.
#pragma once

// The frame pacing's timing method: true when it sleeps (the method
// display_set_timing_method calls 0).
extern bool DisplaySleepTiming;

// Registers the display built-ins, then the window built-ins.
void DisplayWindowFunctions_Register();
