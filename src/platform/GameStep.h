// One game step: the fixed sequence of phases the main loop runs once per
// frame. It lives at the top of the program, so it calls the input passes,
// the event passes and the frame drawing directly.
//
// Changes a script makes while a phase runs (a new depth, a new object,
// activation or deactivation) go onto the pending lists (vm/InstanceRecord.h);
// UpdateActiveLists (room/FrameStep.h) applies them after every phase, so a
// phase always walks the lists as they stood when it began. A pending room
// change ends the step after the phase that asked for it: drawing and
// scrolling then do not run and the frame counter stands still. Destroyed
// instances are purged before drawing.
//
// Phase order: collector share, input, (freeze when inactive), previous
// positions and image animation, begin step, timelines (only when some
// instance runs one), alarms, keyboard, mouse, step, movement, other, end
// step, purge and draw, background scrolling. The joystick pass joins
// between keyboard and mouse with the joystick events, the collision pass
// between other and end step with the collision layer.
//
// Main thread only.
#pragma once

// One step (see above).
void DoAStep();
