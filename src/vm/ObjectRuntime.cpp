// Callability, property lookup and function calls of the object runtime.
#include "vm/ObjectRuntime.h"

#include "vm/GC.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptValue.h"
#include "vm/VarNames.h"

// Answers whether a value can be called, looks properties up by name and runs native functions.
// JS_CallValue applies the callable test before it casts the object to a script reference. Lookup
// turns the name into an id once, then tries that id on the object and on each prototype in turn.
bool JS_IsScriptFunction(const NBObjectBase* object)
{
    return object != nullptr && object->m_objectKind == OBJECT_KIND_SCRIPT_REF;
}

bool JS_IsCallable(const ScriptValue* value)
{
    return value->Kind() == KIND_OBJECT && JS_IsScriptFunction(value->obj);
}

void JS_GetProperty(NBObjectBase* object, ScriptValue* result, const char* name)
{
    int32_t id = VarId_Find(object, name);
    for (NBObjectBase* holder = object; id >= 0 && holder != nullptr; holder = holder->m_prototype) {
        const ScriptValue* slot = nullptr;
        // An id at or past the slot capacity falls through to the member map. An unset value does
        // not end the search, so the next prototype is still tried.
        if (holder->m_slots != nullptr && id < holder->m_slotCapacity) {
            slot = &holder->m_slots[id];
        } else if (holder->m_memberMap != nullptr) {
            int index = holder->m_memberMap->FindIndex(id);
            if (index >= 0)
                slot = holder->m_memberMap->Entries()[index].value;
        }
        if (slot != nullptr && slot->Kind() != KIND_UNSET) {
            *result = *slot;
            return;
        }
    }
    ReleaseValue(result);
    result->bits = 0;
    result->flags = 0;
    result->kind = KIND_UNSET;
}

int JS_CallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                 ScriptValue* args)
{
    if (!JS_IsCallable(function))
        return 1;
    auto* callee = static_cast<CScriptRef*>(function->obj);
    // A bound self replaces the caller's self, and is also the one rooted below.
    if (callee->m_boundSelf.Kind() == KIND_OBJECT && callee->m_boundSelf.obj != nullptr)
        self = callee->m_boundSelf.obj;
    if (callee->m_nativeRoutine == nullptr)
        return 0;
    // Gives the routine somewhere to write when the caller passes a null result.
    ScriptValue discarded;
    ScriptValue* out = result != nullptr ? result : &discarded;
    // Self stays a collector root while native code runs.
    GC_PushRoot(self);
    callee->m_nativeRoutine(out, self, self, argCount, args);
    GC_PopRoot();
    ReleaseValue(&discarded);
    return 0;
}
