// Event dispatch: the entry points, the room-change rule and the nesting
// guard.
#include "instance/Events.h"

#include "data/RoomTable.h"
#include "data/TimeLine.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "vm/Code.h"
#include "vm/EventContext.h"
#include "vm/ScopedRestore.h"
#include "vm/GameObject.h"
#include "vm/RoomState.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"

int32_t EventRecursionDepth = 0;

namespace {

bool RoomPersistent()
{
    return Run_Room != nullptr && Room_Settings(Run_Room)->persistent;
}

// The room-change rule: whether the event may run on self now.
bool EventAllowed(const CInstance* self, int32_t type)
{
    // Clean Up is decided before the pending room change is looked at, so a room change never
    // holds it back; only ErrorAborted does.
    if (type == EV_CLEANUP)
        return !ErrorAborted;
    if (NewRoom == ROOM_NO_CHANGE)
        return true;
    const bool persistent = (self->m_instanceFlags & INSTANCE_PERSISTENT) != 0 || RoomPersistent();
    if (!persistent)
        return false;
    // Even a persistent instance gets no Step, Collision, keyboard, mouse or Draw event while a
    // room change is pending.
    return type == EV_CREATE || type == EV_DESTROY || type == EV_ALARM || type == EV_OTHER || type == EV_PRE_CREATE;
}

}  // namespace

void Event_ExecuteObjectEvent(CObjectEvent* event, CInstance* self, CInstance* other)
{
    if (event == nullptr || event->code == nullptr)
        return;
    ScriptValue result;
    {
        // A count rather than a flag, since an event's code can cause the same event to run again:
        // 0 goes to 1, then 2, and unwinds in reverse.
        const ScopedRestore running(event->running, event->running + 1);
        Code_ExecuteOrReport(self, other, event->code, &result, 0);
    }
    // Nothing reads what the code returned, but the value must still be released.
    ReleaseValue(&result);
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    const CObject* object = ObjectIndexMap_Find(objectIndex);
    if (object == nullptr)
        return;
    CObjectEvent* event = object->GetEventAny(type, subtype);
    if (event == nullptr)
        return;
    // With 32 events in progress the next one is refused and reported as an aborting error. The
    // test comes before the depth and context are changed, so nothing needs undoing.
    if (EventRecursionDepth >= EVENT_MAX_DEPTH) {
        ReportRuntimeError(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        return;
    }
    const ScopedRestore depth(EventRecursionDepth, EventRecursionDepth + 1);
    // The context records the object that owns the event, not the instance's own. If the event
    // found for a child is defined by its parent, Event_Inherited therefore goes on from the
    // grandparent instead of running the same event again.
    const ScopedRestore context(
        CurrentEventContext,
        EventContext{type, event->owner, subtype, CurrentEventContext.shaderName, CurrentEventContext.fragmentShader});
    Event_ExecuteObjectEvent(event, self, other);
}

void PerformObjectEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    if (self == nullptr || !EventAllowed(self, type))
        return;
    PerformEvent(self, other, objectIndex, type, subtype);
}

void PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    if (self == nullptr)
        return;
    PerformObjectEvent(self, other, self->m_objectIndex, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype)
{
    if (NewRoom != ROOM_NO_CHANGE || Run_Room == nullptr)
        return;
    CInstance* next = nullptr;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = next) {
        // The next link is taken first, as the event may take this instance out of the list.
        next = instance->m_nextInRoom;
        if (!instance->IsActive() || !EventAllowed(instance, type))
            continue;
        // EventAllowed has just been asked for this instance, so PerformEvent is called directly.
        // Asking per instance matters because an earlier event in this loop may have set NewRoom.
        PerformEvent(instance, instance, instance->m_objectIndex, type, subtype);
    }
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t moment)
{
    // Stricter than EventAllowed: persistent instances are not excepted.
    if (NewRoom != ROOM_NO_CHANGE)
        return;
    CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (timeline == nullptr)
        return;
    CObjectEvent* event = timeline->GetMomentEvent(moment);
    const int32_t script = timeline->GetMomentScript(moment);
    if (event == nullptr && script < 0)
        return;
    const ScopedRestore context(CurrentEventContext,
                                EventContext{EVENT_CONTEXT_TIMELINE, timelineIndex, timeline->GetMomentTime(moment),
                                             CurrentEventContext.shaderName, CurrentEventContext.fragmentShader});
    // A moment with both an event and a script runs only the event.
    if (event != nullptr) {
        Event_ExecuteObjectEvent(event, self, other);
    } else {
        ScriptValue result;
        SetValueUndefined(&result);
        Script_Execute(script, self, other, &result, nullptr);
        ReleaseValue(&result);
    }
}

void Event_Inherited(CInstance* self, CInstance* other)
{
    const CObject* object = ObjectIndexMap_Find(CurrentEventContext.index);
    if (object == nullptr || ObjectIndexMap_Find(object->m_parentIndex) == nullptr)
        return;
    // Going through PerformObjectEvent applies the room-change rule again. A Step event that
    // requests a room change and then calls event_inherited does not run its parent's Step.
    PerformObjectEvent(self, other, object->m_parentIndex, CurrentEventContext.kind, CurrentEventContext.step);
}

void Event_User(CInstance* self, CInstance* other, int32_t n)
{
    PerformInstanceEvent(self, other, EV_OTHER, EV_USER0 + n);
}
