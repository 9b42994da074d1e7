// Event and alarm built-ins of the miscellaneous group, and the typed entries
// of event_inherited and event_user.
#include "instance/EventFunctions.h"

#include <cstdint>
#include <limits>

#include "instance/Events.h"
#include "instance/Instance.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

void F_EventInherited(ScriptValue*, CInstance* self, CInstance* other, int, ScriptValue*)
{
    Direct_event_inherited(self, other);
}

void F_EventPerform(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    // With too few arguments the call does nothing and leaves the result untouched.
    if (argCount < 2)
        return;
    const int32_t type = GetArgInt32(args, 0);
    const int32_t subtype = GetArgInt32(args, 1);
    // No null test is needed, as PerformInstanceEvent returns at once for a null self. The event
    // still passes the room-change rule on its way through PerformObjectEvent.
    PerformInstanceEvent(Instance_FromSelf(self), other, type, subtype);
}

void F_EventUser(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Direct_event_user(self, other, GetArgInt32(args, 0));
}

void F_EventPerformObject(ScriptValue*, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t object = GetArgInt32(args, 0);
    const int32_t type = GetArgInt32(args, 1);
    const int32_t subtype = GetArgInt32(args, 2);
    // The event is looked up on the object given as argument, but it runs on this instance, whose
    // own object index is neither used nor changed.
    CInstance* instance = Instance_FromSelf(self);
    if (instance != nullptr)
        PerformObjectEvent(instance, other, object, type, subtype);
}

void F_AlarmSet(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const int32_t value = GetArgInt32(args, 1);
    CInstance* instance = Instance_FromSelf(self);
    if (instance != nullptr)
        instance->SetAlarm(index, value);
}

void F_AlarmGet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const CInstance* instance = Instance_FromSelf(self);
    // An instance's alarm value and the -1 for a self that is no instance share this path; only a
    // missing argument leaves the result unwritten.
    Result_SetReal(result, instance != nullptr ? instance->GetAlarm(index) : -1);
}

}  // namespace

void Direct_event_inherited(CInstance* self, CInstance* other)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance != nullptr)
        Event_Inherited(instance, other);
}

void Direct_event_user(CInstance* self, CInstance* other, int32_t n)
{
    CInstance* instance = Instance_FromSelf(self);
    // Event_User adds EV_USER0 (10) to n, so the largest n let through is 2147483637. The limit is
    // subtracted from the maximum because testing the sum itself would already overflow.
    if (instance == nullptr || n > std::numeric_limits<int32_t>::max() - EV_USER0)
        return;
    Event_User(instance, other, n);
}

void EventFunctions_RegisterEvents()
{
    // The table is static, so the rows outlive this call. The first number in each row matches the
    // argument count its function checks for again.
    static const BuiltinRow kRows[] = {
        {"event_inherited", F_EventInherited, 0, 0},
        {"event_perform", F_EventPerform, 2, 0},
        {"event_user", F_EventUser, 1, 0},
        {"event_perform_object", F_EventPerformObject, 3, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void EventFunctions_RegisterAlarms()
{
    static const BuiltinRow kRows[] = {
        {"alarm_set", F_AlarmSet, 2, 0},
        {"alarm_get", F_AlarmGet, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
