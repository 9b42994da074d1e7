// Touch gestures of the version-2 runtime: every step the held pointer
// devices 0..9 (button 1) are sampled into touches, one recogniser per
// gesture in progress turns them into taps, double taps, drags, flicks,
// pinches and rotations,
// and the gesture events (type 13: subtype k for the instances under the
// gesture, 64 + k for every instance with the global form) are delivered
// in the same step, each with a map that event_data reads while it runs.
//
// Distances are in inches (window pixels over the display's dots per
// inch), times in microseconds of the runtime's clock. A step's event maps
// live until the next step's pass.
//
// Main thread only.
#pragma once

#include <cstdint>

enum GestureEventKind : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
};

// The per-step pass (version 2 only): the previous step's events
// discarded, touches sampled, recognisers run, events delivered, finished
// gestures deleted, new ones started.
void Gestures_Update();
// Shutdown: every gesture and pending event deleted; the touches stay.
void Gestures_Shutdown();
// k, or 64 + k for the global form; -1 for any other kind.
int32_t GestureEvent_Code(int32_t kind, bool global);

// The gesture settings' built-ins (process-wide settings).
void Gestures_RegisterFunctions();
