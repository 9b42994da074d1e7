// Event numbering and dispatch: the event types and the subtypes the
// runtime itself performs, the four entry points that run an object's event
// on an instance, the rule that holds events back while a room change is
// pending, the nesting guard, and the operations behind event_inherited and
// event_user.
//
// The running event is described by CurrentEventContext (kind = event type,
// index = the object that defines the event, step = subtype); every entry
// point saves it before an event and restores it after, so after any event
// returns it holds the values of the event that called it.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CObjectEvent;

// Event types.
enum : int32_t {
    EV_CREATE = 0,
    EV_DESTROY = 1,
    EV_ALARM = 2,
    EV_STEP = 3,
    EV_COLLISION = 4,
    EV_KEYBOARD = 5,
    EV_MOUSE = 6,
    EV_OTHER = 7,
    EV_DRAW = 8,
    EV_KEYPRESS = 9,
    EV_KEYRELEASE = 10,
    EV_TRIGGER = 11,
    EV_CLEANUP = 12,
    EV_GESTURE = 13,
    EV_PRE_CREATE = 14,
    EV_TYPE_COUNT = 15,
    // The pseudo type a time line moment runs with.
    EV_TIMELINE_MOMENT = 100000,
};

// Step subtypes.
enum : int32_t { EV_STEP_NORMAL = 0, EV_STEP_BEGIN = 1, EV_STEP_END = 2 };

// Other subtypes.
enum : int32_t {
    EV_OUTSIDE = 0,
    EV_BOUNDARY = 1,
    EV_GAME_START = 2,
    EV_GAME_END = 3,
    EV_ROOM_START = 4,
    EV_ROOM_END = 5,
    EV_NO_MORE_LIVES = 6,
    EV_ANIMATION_END = 7,
    EV_END_OF_PATH = 8,
    EV_NO_MORE_HEALTH = 9,
    EV_USER0 = 10,
    EV_CLOSE_BUTTON = 30,
    EV_OUTSIDE_VIEW0 = 40,
    EV_BOUNDARY_VIEW0 = 50,
    EV_ASYNC_FIRST = 60,
    EV_IAP = 66,  // in-app purchases: their map in iap_data, not async_load
    EV_ASYNC_LAST = 75,
};

// Draw subtypes.
enum : int32_t {
    EV_DRAW_NORMAL = 0,
    EV_DRAW_GUI = 64,
    EV_DRAW_RESIZE = 65,
    EV_DRAW_BEGIN = 72,
    EV_DRAW_END = 73,
    EV_DRAW_GUI_BEGIN = 74,
    EV_DRAW_GUI_END = 75,
    EV_DRAW_PRE = 76,
    EV_DRAW_POST = 77,
};

// Events nest at most this deep through PerformEvent.
constexpr int32_t EVENT_MAX_DEPTH = 32;

// The number of events in progress through PerformEvent.
extern int32_t EventRecursionDepth;

// The event of self's own object; nothing when self is null.
void PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// The event of the given object performed on self, unless held back by a
// pending room change: then only Create, Destroy, Alarm, Other and Pre Create
// run, and only for a persistent instance or in a persistent room. Clean Up
// runs unless a run-time error is being reported.
void PerformObjectEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// The guarded core: finds the event (own or inherited), refuses to nest
// deeper than EVENT_MAX_DEPTH with an aborting error, sets the event context
// for the run and restores it afterwards.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// The event on every live instance of the current room, in list order; the
// pending room change is read again after each event.
void PerformEventAll(int32_t type, int32_t subtype);
// Moment n of a time line for self and other (not counted in the nesting
// depth); nothing while a room change is pending.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t moment);
// Runs an event entry's code for self and other, reporting a failure without
// ending the dispatch.
void Event_ExecuteObjectEvent(CObjectEvent* event, CInstance* self, CInstance* other);

// event_inherited: the running event of the defining object's parent, when
// both exist.
void Event_Inherited(CInstance* self, CInstance* other);
// event_user: user event n (0 .. 15) of self's object.
void Event_User(CInstance* self, CInstance* other, int32_t n);
