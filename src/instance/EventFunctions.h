// The built-ins that act on the calling instance's events and alarms:
// event_perform, event_user, event_perform_object and event_inherited, the
// typed entries the compiled game calls for event_inherited and event_user,
// and alarm_get / alarm_set.
//
// Self and other may be any object (a with over a struct, a bound method);
// these built-ins act only when self is an instance, and do nothing (alarm_get
// reads -1) otherwise. None of the event built-ins writes its result.
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// Registers event_inherited (0 arguments), event_perform (2), event_user (1)
// and event_perform_object (3), in this order.
void EventFunctions_RegisterEvents();
// Registers alarm_set (2 arguments) and alarm_get (1), in this order.
void EventFunctions_RegisterAlarms();

// event_inherited for compiled code: the running event of the parent of the
// object that defines it, when both objects exist.
void Direct_event_inherited(CInstance* self, CInstance* other);
// event_user for compiled code: user event n of self's object (event type
// Other, subtype 10 + n). An n whose subtype would not fit an int32 names no
// event and does nothing.
void Direct_event_user(CInstance* self, CInstance* other, int32_t n);
