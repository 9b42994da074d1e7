// The entry points the compiled game code calls directly instead of going
// through the registry for instance_destroy, instance_exists and
// instance_number. They take plain values and convert them with the value
// conversions; no result value is set.
#pragma once

#include <cstdint>

class CInstance;
struct ScriptValue;

// Destroys the target (the first value, default -1 self) with or without
// events (the second value's truth, default true); reads at most argCount
// values.
void Compiled_InstanceDestroy(CInstance* self, CInstance* other, int argCount, const ScriptValue* args);
// True at the first live instance of the target.
bool Compiled_InstanceExists(CInstance* self, CInstance* other, int32_t target);
// The live instances of the target: self or other (-1, -2) count 1 when
// live; all (-3) the live instances of the room's list; an id 1 when that
// instance lives; an object those of its with-descendants list plus those
// that became the object or came back from deactivation earlier in the
// phase; an unknown object 0.
int32_t Compiled_InstanceNumber(CInstance* self, CInstance* other, int32_t target);
