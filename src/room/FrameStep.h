// The room-level pieces of the game step (the step itself, DoAStep, is in
// platform/GameStep.h): the pending changes applied after every phase, the
// movement and image-animation phases, and the step clock.
//
// Changes a script makes while a phase runs (a new depth, a new object,
// activation or deactivation) go onto the pending lists (vm/InstanceRecord.h);
// UpdateActiveLists applies them after every phase, so a phase always walks
// the lists as they stood when it began.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// Applies the pending lists: the activation changes rebuild the room's
// lists, changed objects relink, changed depths re-insert by depth.
void UpdateActiveLists();
// Empties the object-change and depth-change lists (start-up).
void Run_ResetPendingLists();
// Moves every live instance by its speed (and fires End Of Path where a path
// ended); true when a physics world stepped instead.
bool HandleInstanceMovement(bool somePath);
// Advances the image by the image speed and wraps it into the frame count,
// with Animation End on a wrap.
void Run_AdvanceImageIndex(CInstance* instance);

// The time between the last two steps, in microseconds of the run-time
// clock (delta_time).
int64_t FrameStep_Delta();
// A step begins: the delta becomes the time since the previous step began.
void FrameStep_StartClock();
// Restarts the step clock at a time (the main loop's entry).
void FrameStep_SetTimeBase(int64_t time);
