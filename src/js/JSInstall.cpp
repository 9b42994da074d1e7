// Installing the object runtime.
#include "js/JSInstall.h"

#include "js/JSCall.h"
#include "js/JSCompare.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "vm/JSRuntime.h"

// Points the record through which the value layer and the interpreter reach the object runtime at
// that runtime's routines: property access, calls, conversions, comparisons and throws. The
// assignments are plain overwrites that depend on nothing done earlier, so a repeated call leaves
// the same routines in place.
void JS_InstallServices()
{
    JsServices& services = g_JsServices;
    // A routine like the other fields, not a flag: it answers true once this assignment has run.
    services.installed = [] { return true; };
    services.getProperty = JS_GetProperty;
    services.callValue = JS_CallValue;
    services.callGetter = JS_CallGetter;
    services.callSetter = JS_CallSetter;
    services.createArgumentsObject = JS_CreateArgumentsObject;
    services.toPrimitive = F_JS_ToPrimitive;
    services.toNumber = JS_ToNumber;
    services.toInt32 = JS_ToInt32;
    services.toUint32 = JS_ToUint32;
    services.toString = JS_ToString;
    services.toBoolean = JS_ToBoolean;
    services.abstractEquals = JS_AbstractEquals;
    services.strictEquals = JS_StrictEquals;
    services.relationalCompare = JS_RelationalCompare;
    services.throwTypeError = JS_ThrowTypeError;
    services.throwReferenceError = JS_ThrowReferenceError;
    services.toObject = F_JS_ToObject;
    services.get = JS_Get;
    services.put = JS_Put;
    services.getByKey = JS_GetByKey;
    services.putByKey = JS_PutByKey;
}
