// The error kinds' prototypes and constructors.
#include "js/JSErrorKinds.h"

#include <cstring>
#include <string>

#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "vm/GC.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"

namespace {

// The text of a member through [[Get]] and ToString; "undefined" for an
// absent or undefined one. False when an exception is unwinding.
bool MemberText(NBObjectBase* object, const char* name, std::string* text)
{
    ScriptValue member;
    JS_Get(object, &member, name);
    // A missing name therefore shows up in the final text, as in "undefined: bad value".
    if (member.Kind() == KIND_UNSET || member.Kind() == KIND_UNDEFINED) {
        *text = "undefined";
        ReleaseValue(&member);
        return true;
    }
    ScriptValue converted;
    const int status = JS_ToString(&converted, &member);
    ReleaseValue(&member);
    // Status 2 means the conversion threw. Both values have been released by the time of the
    // return, and the caller has to stop without touching its result.
    if (status == 2) {
        ReleaseValue(&converted);
        return false;
    }
    const char* value = StringValueText(&converted);
    *text = value != nullptr ? value : "";
    ReleaseValue(&converted);
    return true;
}

}  // namespace

void JS_ErrorToString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    // The class is "Error" for objects of all the kinds, since JS_CreateErrorObject sets it
    // whatever the kind. The prototypes carry "[[Error]]" instead, so calling this on a prototype
    // itself throws.
    if (self == nullptr || self->m_className == nullptr || strcmp(self->m_className, "Error") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string name;
    std::string message;
    // The name is read first, and when that throws the message is not read at all, so no further
    // script runs during the unwinding.
    if (!MemberText(self, "name", &name) || !MemberText(self, "message", &message))
        return;
    // "TypeError" and "bad" give "TypeError: bad". An empty part also drops the separator, leaving
    // just the other part, and two empty parts give an empty text.
    std::string text = name.empty() ? message : message.empty() ? name : name + ": " + message;
    SetStringValue(result, text.c_str());
}

CScriptRef* JS_CreateErrorKind(const char* name, NativeRoutine builder, NBObjectBase** prototypeSlot,
                               NBObjectBase* parent)
{
    // A prototype already in the slot is kept, so objects that point to it stay linked; its class
    // and parent are then left as they are and the parent argument goes unused.
    if (*prototypeSlot == nullptr) {
        ScriptValue value;
        *prototypeSlot = JS_NewPlainObjectValue(&value);
        (*prototypeSlot)->m_className = "[[Error]]";
        JS_SetPrototype(*prototypeSlot, parent);
    }
    NBObjectBase* prototype = *prototypeSlot;
    // Rooted until the constructor is attached, because the members and functions added below are
    // new allocations.
    GC_PushRoot(prototype);
    prototype->AddMemberString("name", name, PROP_CONFIGURABLE | PROP_WRITABLE);
    // An error object gets its own message and name, which hide these two defaults.
    prototype->AddMemberString("message", "", PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_DefineMethod(prototype, "toString", JS_ErrorToString, 0, PROP_CONFIGURABLE | PROP_WRITABLE);
    CScriptRef* constructor = JS_NewConstructor(builder, builder, 0, prototype, PROP_CONFIGURABLE | PROP_WRITABLE);
    prototype->AddMemberObject("constructor", constructor, 0);
    GC_PopRoot();
    return constructor;
}

void JS_InitErrors()
{
    // Indexed by kind, so the order must match both JS_ErrorKindNames and JS_Prototypes.error.
    static const NativeRoutine kBuilders[JS_ERROR_KIND_COUNT] = {
        JS_ErrorConstructor,       JS_EvalErrorConstructor, JS_RangeErrorConstructor, JS_ReferenceErrorConstructor,
        JS_SyntaxErrorConstructor, JS_TypeErrorConstructor, JS_URIErrorConstructor,
    };
    for (int kind = 0; kind < JS_ERROR_KIND_COUNT; ++kind) {
        // Read afresh on each pass: the other kinds inherit from the Error prototype, so that one
        // must have been made before their turn comes.
        NBObjectBase* parent = kind == JS_ERROR ? JS_Prototypes.object : JS_Prototypes.error[JS_ERROR];
        CScriptRef* constructor =
            JS_CreateErrorKind(JS_ErrorKindNames[kind], kBuilders[kind], &JS_Prototypes.error[kind], parent);
        GlobalObject->AddMemberObject(JS_ErrorKindNames[kind], constructor, 0);
    }
}
