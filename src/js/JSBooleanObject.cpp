// Boolean objects.
#include "js/JSBooleanObject.h"

#include <cstring>

#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "vm/GC.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"

namespace {

// Implements Boolean as a function, as a constructor and as a prototype with toString and valueOf.
// A Boolean object is a plain object with the class name "Boolean" and its truth in the
// JS_PRIMITIVE_VALUE member; the prototype methods check that class name before they read the
// member. JS_InitBoolean ties the parts together and needs JS_Prototypes.boolean to exist already.
bool IsBoolean(const NBObjectBase* object)
{
    return object != nullptr && object->m_className != nullptr && strcmp(object->m_className, "Boolean") == 0;
}

bool TruthOf(int argCount, ScriptValue* args)
{
    // Without an argument the truth is false, so both the call and the construct form accept an
    // empty argument list.
    return argCount >= 1 && JS_ToBoolean(&args[0]);
}

}  // namespace

NBObjectBase* JS_NewBooleanObject(ScriptValue* result, bool truth)
{
    NBObjectBase* object = JS_NewPlainObjectValue(result);
    JS_SetPrototype(object, JS_Prototypes.boolean);
    object->m_className = "Boolean";
    object->AddMemberBool(JS_PRIMITIVE_VALUE, truth, 0);
    return object;
}

// Called as a plain function, Boolean yields a primitive of KIND_BOOL; only the construct form
// makes an object.
void JS_BooleanCall(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ReleaseValue(result);
    result->real = TruthOf(argCount, args) ? 1.0 : 0.0;
    result->flags = 0;
    result->kind = KIND_BOOL;
}

void JS_BooleanConstruct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ReleaseValue(result);
    JS_NewBooleanObject(result, TruthOf(argCount, args));
}

void JS_BooleanToString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (!IsBoolean(self)) {
        JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    const ScriptValue* value = self->FindMemberByName(JS_PRIMITIVE_VALUE);
    // A missing or unset member gives "unknown-bool" rather than an error; valueOf leaves the
    // result untouched in that case.
    const char* text = value == nullptr || value->Kind() == KIND_UNSET ? "unknown-bool"
                       : value->real != 0.0                            ? "true"
                                                                       : "false";
    SetStringValue(result, text);
}

void JS_BooleanValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (!IsBoolean(self)) {
        JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    const ScriptValue* value = self->FindMemberByName(JS_PRIMITIVE_VALUE);
    if (value == nullptr || value->Kind() == KIND_UNSET)
        return;
    ReleaseValue(result);
    result->real = value->bits != 0 ? 1.0 : 0.0;
    result->flags = 0;
    result->kind = KIND_BOOL;
}

void JS_InitBoolean()
{
    NBObjectBase* prototype = JS_Prototypes.boolean;
    // The prototype carries a primitive value of its own, false.
    prototype->AddMemberBool(JS_PRIMITIVE_VALUE, false, 0);
    JS_DefineMethod(prototype, "toString", JS_BooleanToString, 0, 0);
    JS_DefineMethod(prototype, "valueOf", JS_BooleanValueOf, 0, 0);
    // The constructor gets the prototype as its "prototype" member, and the prototype then points
    // back through "constructor", so each can be reached from the other.
    CScriptRef* constructor =
        JS_NewConstructor(JS_BooleanCall, JS_BooleanConstruct, 0, prototype, PROP_CONFIGURABLE | PROP_WRITABLE);
    prototype->AddMemberObject("constructor", constructor, 0);
    GlobalObject->AddMemberObject("Boolean", constructor, 0);
}
