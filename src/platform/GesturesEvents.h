// The gesture events of one step: posted by the recognisers with their
// maps and targets, delivered right after every recogniser has run, and
// discarded (maps destroyed) at the start of the next step's pass.
//
// Main thread only; destroying a map takes the "DsMutex" lock.
#pragma once

#include <cstdint>
#include <vector>

// The map of a single-finger event at raw window position (x, y) with the
// step from (fromX, fromY) and the gesture's start (startX, startY); room
// positions through the view (or, at -1, the topmost view under the point).
int32_t Gestures_SingleFingerMap(int32_t gesture, int device, int view, int x, int y, int fromX, int fromY, int startX,
                                 int startY);
// The map of a pinch (midpoint, "relativescale" and "absolutescale" from
// first and second) or rotation (pivot, "relativeangle" and
// "absoluteangle") with both touches' devices and raw positions; the
// centre is in raw window pixels.
int32_t Gestures_TwoFingerMap(int32_t gesture, int view, const int devices[2], const int xs[2], const int ys[2],
                              bool pinch, float centreX, float centreY, double first, double second);
// Appends the event with a copy of the targets.
void Gestures_PostEvent(int32_t kind, int32_t mapId, const std::vector<int32_t>& targets);
// The instances under the raw point whose object has event (13, subtype),
// in list order; with add the ids are added to the list without repeats.
void Gestures_InstancesAt(int32_t subtype, int x, int y, std::vector<int32_t>* targets, bool add);
// Delivers the step's events in posting order: the instance event to each
// target, then the global event to every instance with it; event_data reads
// the event's map meanwhile and -1 afterwards.
void Gestures_DispatchEvents();
void Gestures_DiscardEvents();
