// The prototype objects of the runtime's own objects.
#include "js/JSPrototypes.h"

#include "js/JSObject.h"
#include "vm/GC.h"
#include "vm/VMCalls.h"

// Builds the bare prototype objects into one shared record, JS_Prototypes, which the constructors
// read and later builders complete. Creation first registers a root visitor and a shutdown hook
// with the collector, then stores each object in the record, where the visitor can report it. The
// shutdown hook empties the record, which also lets creation run again.
const char* const JS_ErrorKindNames[JS_ERROR_KIND_COUNT] = {
    "Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
};

JSPrototypeRecord JS_Prototypes;

namespace {

void VisitPrototypes(GCGeneration* record)
{
    // A prototype added to the record has to be listed here as well, or the collector is not told
    // of it. Entries stay null until their builder has run, hence the test.
    NBObjectBase* const objects[] = {JS_Prototypes.object,  JS_Prototypes.function, JS_Prototypes.array,
                                     JS_Prototypes.boolean, JS_Prototypes.number,   JS_Prototypes.string,
                                     JS_Prototypes.date,    JS_Prototypes.regexp};
    for (NBObjectBase* object : objects) {
        if (object != nullptr)
            record->Remember(object, true);
    }
    for (NBObjectBase* object : JS_Prototypes.error) {
        if (object != nullptr)
            record->Remember(object, true);
    }
}

NBObjectBase* MakePrototype(const char* className, NBObjectBase* prototype)
{
    ScriptValue value;
    NBObjectBase* object = JS_NewPlainObjectValue(&value);
    object->m_className = className;
    JS_SetPrototype(object, prototype);
    return object;
}

// The call of the Function prototype object: nothing, undefined.
void YieldUndefined(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    ReleaseValue(result);
    SetValueUndefined(result);
}

}  // namespace

void JS_CreatePrototypes()
{
    // The object entry stands for the whole set: it is filled first and emptied with the rest.
    if (JS_Prototypes.object != nullptr)
        return;
    GC_AddRootVisitor(VisitPrototypes);
    // The collector's shutdown frees them with every other object.
    GC_AddShutdownHook(JS_ClearPrototypes);
    JS_Prototypes.object = MakePrototype("[[Object]]", nullptr);
    ScriptValue function;
    CScriptRef* functionPrototype = NewScriptRefValue(&function);
    JS_MakePlainObject(functionPrototype);
    functionPrototype->m_className = "[[Function]]";
    functionPrototype->m_nativeRoutine = YieldUndefined;
    functionPrototype->AddMemberReal("length", 0, 0);
    JS_Prototypes.function = functionPrototype;
    JS_Prototypes.array = MakePrototype("[[Array]]", JS_Prototypes.object);
    JS_Prototypes.boolean = MakePrototype("Boolean", JS_Prototypes.object);
    JS_Prototypes.error[JS_ERROR] = MakePrototype("[[Error]]", JS_Prototypes.object);
    // error[JS_ERROR] has to exist by now, because its pointer is passed on as the prototype of
    // the six other kinds.
    for (int kind = JS_EVAL_ERROR; kind < JS_ERROR_KIND_COUNT; ++kind)
        JS_Prototypes.error[kind] = MakePrototype("[[Error]]", JS_Prototypes.error[JS_ERROR]);
}

void JS_ClearPrototypes()
{
    JS_Prototypes = JSPrototypeRecord();
}
