// Installing the object runtime.
#include "js/JSInstall.h"

#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "vm/BuiltinFunction.h"
#include "vm/JSRuntime.h"

namespace {

// The internal built-ins, registered with the flag 1 in this order.
const BuiltinRow kInternalFunctions[] = {
    {"@@try_hook@@", F_JS_TryHook, 2, 1},
    {"@@try_unhook@@", F_JS_TryUnhook, 0, 1},
    {"@@throw@@", F_JS_Throw, 1, 1},
    {"@@finish_catch@@", F_JS_FinishCatch, 0, 1},
    {"@@finish_finally@@", F_JS_FinishFinally, 0, 1},
    {"@@script_ref@@", F_JS_ScriptRef, 0, 1},
};

}  // namespace

void JS_InstallServices()
{
    JsServices& services = g_JsServices;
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
    services.throwTypeError = JS_ThrowTypeError;
    services.throwReferenceError = JS_ThrowReferenceError;
}

void JS_RegisterInternalFunctions()
{
    BuiltinFunction_RegisterRows(kInternalFunctions);
}
