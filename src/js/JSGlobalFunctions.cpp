// The global object's members.
#include "js/JSGlobalFunctions.h"

#include <cmath>
#include <cstring>

#include "js/Double.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSNumberText.h"
#include "js/JSObject.h"
#include "vm/BuiltinFunction.h"
#include "vm/GC.h"
#include "vm/Results.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

// The first argument (undefined when absent) as a number; false when an
// exception is unwinding.
bool NumberArgument(int argCount, ScriptValue* args, double* number)
{
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    ScriptValue converted;
    const int status = JS_ToNumber(&converted, argCount >= 1 ? &args[0] : &undefined);
    *number = converted.Kind() == KIND_NUMBER ? converted.real : NAN;
    ReleaseValue(&converted);
    return status != 2;
}

// The built-ins object: the registered functions as function objects, the
// global variables' values of this moment and the built-in global variables
// as accessor pairs, all read-only and permanent.
NBObjectBase* NewBuiltinsObject()
{
    ScriptValue value;
    NBObjectBase* builtins = JS_NewPlainObjectValue(&value);
    GC_PushRoot(builtins);
    for (int32_t index = 0; index < BuiltinFunctionCount; ++index) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int32_t argCount = 0;
        int32_t flag = 0;
        BuiltinFunction_GetInfo(index, &name, &routine, &argCount, &flag);
        if (name == nullptr || routine == nullptr)
            continue;
        // A built-in's self and other are instances, and every instance is
        // an object at the same address: the native shape calls it as it is.
        builtins->AddMemberObject(name, JS_NewNativeMethod(reinterpret_cast<NativeRoutine>(routine), argCount),
                                  PROP_ENUMERABLE);
    }
    NBObjectBase* global = GlobalObject;
    for (int32_t slot = 0; global->m_slots != nullptr && slot < global->m_slotCapacity; ++slot) {
        const char* name = VarId_GetName(nullptr, -5, VARIABLE_ID_USER_BASE + slot);
        const ScriptValue* held = &global->m_slots[slot];
        if (held->Kind() == KIND_UNSET || strcmp(name, "<unknown variable>") == 0 || strcmp(name, "global") == 0)
            continue;
        builtins->AddMemberValue(name, held, PROP_ENUMERABLE);
    }
    for (int32_t index = 0; index < BuiltinVariableCount; ++index) {
        const BuiltinVariable& variable = BuiltinVariables[index];
        if (variable.name == nullptr || !IsBuiltinGlobalVariableName(variable.name))
            continue;
        builtins->AddMemberObject(variable.name, JS_CreateAccessorPair(variable.getter, variable.setter),
                                  PROP_ENUMERABLE);
    }
    GC_PopRoot();
    return builtins;
}

}  // namespace

void JS_IsNaN(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    double number = 0;
    if (NumberArgument(argCount, args, &number))
        Result_SetBool(result, std::isnan(number));
}

void JS_IsFinite(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    double number = 0;
    if (NumberArgument(argCount, args, &number))
        Result_SetBool(result, !Double_IsNonFinite(&number));
}

void JS_Unimplemented(ScriptValue*, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    JS_ThrowReferenceError("unimplemented function");
}

void JS_InitGlobalFunctions()
{
    // The global instance becomes an object of the runtime.
    NBObjectBase* global = GlobalObject;
    JS_MakePlainObject(global);
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    global->AddMemberValue("undefined", &undefined, 0);
    global->AddMemberReal("NaN", JS_NOT_A_NUMBER, 0);
    global->AddMemberReal("Infinity", INFINITY, 0);
    const uint32_t methodFlags = PROP_CONFIGURABLE | PROP_WRITABLE;
    JS_DefineMethod(global, "isNaN", JS_IsNaN, 0, methodFlags);
    JS_DefineMethod(global, "isFinite", JS_IsFinite, 0, methodFlags);
    JS_DefineMethod(global, "parseInt", F_JS_ParseInt, 0, methodFlags);
    JS_DefineMethod(global, "parseFloat", F_JS_ParseFloat, 0, methodFlags);
    for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"})
        JS_DefineMethod(global, name, JS_Unimplemented, 0, methodFlags);
    NBObjectBase* builtins = NewBuiltinsObject();
    global->AddMemberObject("vt", builtins, PROP_ENUMERABLE);
    global->AddMemberObject("global", global, PROP_ENUMERABLE);
    // A name the global object lacks is looked up among the engine's
    // built-ins, which end the chain.
    builtins->m_scope = nullptr;
    global->m_scope = builtins;
    GC_WriteBarrier(global, builtins);
    GlobalScopeChain = global;
}
