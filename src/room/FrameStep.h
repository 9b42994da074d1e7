// One game step: the fixed sequence of phases the main loop runs once per
// frame, and the pending changes applied after each phase.
//
// Changes a script makes while a phase runs (a new depth, a new object,
// activation or deactivation) go onto the pending lists (vm/Instance.h);
// UpdateActiveLists applies them after every phase, so a phase always walks
// the lists as they stood when it began. A pending room change ends the step
// after the phase that asked for it: drawing and scrolling then do not run
// and the frame counter stands still. Destroyed instances are purged before
// drawing.
//
// Phase order: collector share, input, (freeze when inactive), previous
// positions and image animation, begin step, timelines (only when some
// instance runs one), alarms, keyboard, joystick, mouse, step, movement,
// other, end step, purge and draw, background scrolling. The collision
// pass joins between other and end step with the collision layer.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// One step (see above).
void DoAStep();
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
// Restarts the step clock at a time (the main loop's entry).
void FrameStep_SetTimeBase(int64_t time);

// The game timer's frames per second, which the layer animation runs at; the
// main loop installs the answer. None installed: 0 (animations by the second
// stand still).
void FrameStep_SetFrameRateQuery(double (*query)());

// Whether the game's window is the active one (freeze-when-inactive reads
// it); the window layer installs the answer. None installed: active.
void FrameStep_SetWindowActiveQuery(bool (*query)());
// The step's input update, run after the collector's share and before the
// freeze test; the input layer installs it. None installed: no input.
void FrameStep_SetInputUpdate(void (*update)());
