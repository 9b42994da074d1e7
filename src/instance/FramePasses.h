// The event passes of a frame: begin step, step and end step, the alarm pass,
// the time line pass, the "other" pass (outside room, intersect boundary,
// outside view, boundary view) and the asynchronous-event pass. The
// keyboard, mouse and drawing passes live with the input and drawing layers,
// and the step (platform/GameStep.h) calls them.
//
// Every pass (and each sub-pass of the other pass) takes the event counter's
// value as its stamp and increments it; an instance is visited only when it
// is neither destroyed nor deactivated and was built no later than the stamp,
// so instances made during a pass wait for the next one.
//
// Main thread only.
#pragma once

#include <cstdint>

// The event counter: only grows; an instance takes its value when built.
extern uint64_t EventCounter;

// Step events of subtype 0 (step), 1 (begin step) or 2 (end step).
void HandleStep(int32_t subtype);
// Alarms 0 .. 11: a set alarm counts down by one and fires when it reaches 0.
void HandleAlarm();
// Moves every running time line on by its speed, running the moments passed.
void FramePasses_TimelineEvents();
// Outside room, intersect boundary, then outside view and boundary view for
// each enabled, visible view.
void HandleOther();
// The asynchronous event of a kind (60 .. 64, 67, 69 .. 75; others do
// nothing), not held back by a pending room change.
void PerformAsyncEvent(int32_t kind);
// The in-app purchase event (other event 66), its map in iap_data.
void PerformIAPEvent();

// The pass over the instances of the objects listed for (type, subtype):
// the common walk that the input and drawing passes use too.
void FramePasses_PerformListed(int32_t type, int32_t subtype);
