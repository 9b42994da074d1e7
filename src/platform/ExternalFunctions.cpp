// The external call built-ins (see ExternalFunctions.h).
#include "platform/ExternalFunctions.h"

#include "data/Header.h"
#include "platform/Dll.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Lets scripts describe, call and unload functions of native libraries by turning script arguments
// into DLL_Define, DLL_Call and DLL_Free calls. A define yields an id, which the script passes
// back as the first argument of a later call, so defining comes before calling. Both define forms
// end in SetDefined, which reports a negative id, and no state is kept here between calls.
constexpr const char* kDefineFailed = "Error defining an external function.";

// A kind code of 1 is a string; every other code a real.
int32_t IsStringKind(const ScriptValue* args, int index)
{
    // Gives an int32_t instead of a bool because the values fill the kinds array handed to
    // DLL_Define.
    return GetArgInt32(args, index) == 1 ? 1 : 0;
}

void SetDefined(ScriptValue* result, int32_t id)
{
    // The report does not replace the result: the negative id is still stored, and F_ExternalCall
    // answers -1 for such an id.
    if (id < 0)
        ReportRuntimeError(kDefineFailed, false);
    Result_SetReal(result, id);
}

void F_ExternalDefine(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set first, so that each refusal below leaves -1 as the id.
    Result_SetReal(result, -1.0);
    // Five fixed arguments come first, args[4] being the number of kinds that follow: a function
    // with 2 arguments needs 7. The size test must stay first, as it guards the read of args[4].
    if (argCount < 5 || argCount != GetArgInt32(args, 4) + 5) {
        ReportRuntimeError("Wrong number of arguments to external_define()", false);
        return;
    }
    const int32_t count = argCount - 5;
    // Must come before the loop, which writes one entry of kinds per argument.
    if (count > DLL_MAX_ARGUMENTS) {
        ReportRuntimeError("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t kinds[DLL_MAX_ARGUMENTS] = {};
    bool allReal = true;
    for (int32_t i = 0; i < count; ++i) {
        // One nonzero code clears allReal for good; that matters only past four arguments.
        allReal = allReal && GetArgInt32(args, 5 + i) == 0;
        kinds[i] = IsStringKind(args, 5 + i);
    }
    if (count > 4 && !allReal) {
        ReportRuntimeError("DLL functions with more than 4 arguments cannot have string arguments", false);
        return;
    }
    SetDefined(result, DLL_Define(GetArgString(args, 0), GetArgString(args, 1), GetArgInt32(args, 2), count, kinds,
                                  IsStringKind(args, 3)));
}

// external_defineN: dll, name, the N argument kinds (only up to 4), the
// result kind; cdecl.
template <int N>
void F_ExternalDefineN(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // With N = 2 the kinds are args 2 and 3 and the result kind is arg 4; with N = 5 no kinds are
    // given, all stay 0 (real) and the result kind is arg 2.
    constexpr int kGivenKinds = N <= 4 ? N : 0;
    Result_SetReal(result, -1.0);
    if (argCount < 3 + kGivenKinds)
        return;
    int32_t kinds[DLL_MAX_ARGUMENTS] = {};
    for (int i = 0; i < kGivenKinds; ++i)
        kinds[i] = IsStringKind(args, 2 + i);
    SetDefined(result, DLL_Define(GetArgString(args, 0), GetArgString(args, 1), 0, N, kinds,
                                  IsStringKind(args, 2 + kGivenKinds)));
}

// The library's own limit is 16 values after the id; more are refused.
void F_ExternalCall(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The count is tested first, so the id is read only when there is one.
    if (argCount < 1 || GetArgInt32(args, 0) < 0) {
        Result_SetReal(result, -1.0);
        return;
    }
    // The id is not counted: 17 arguments pass 16 values on, 18 are refused with 0.
    if (argCount - 1 > DLL_MAX_ARGUMENTS) {
        Result_SetReal(result, 0.0);
        return;
    }
    DLL_Call(GetArgInt32(args, 0), argCount - 1, args + 1, result);
}

// Unloads by the library's name, not by a function's id.
void F_ExternalFree(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* path = GetArgString(args, 0);
    if (path != nullptr)
        DLL_Free(path);
}

}  // namespace

// The third column is the argument count, -1 where it varies. It includes the id, so
// external_call3 has 4, while external_define5 to external_define8 have 3 because they take no
// argument kinds.
void ExternalFunctions_Register()
{
    if (Header.steam)
        return;
    // clang-format off
    static const BuiltinRow kRows[] = {
        {"external_call", F_ExternalCall, -1, 1},
        {"external_call0", F_ExternalCall, 1, 1},
        {"external_call1", F_ExternalCall, 2, 1},
        {"external_call2", F_ExternalCall, 3, 1},
        {"external_call3", F_ExternalCall, 4, 1},
        {"external_call4", F_ExternalCall, 5, 1},
        {"external_call5", F_ExternalCall, 6, 1},
        {"external_call6", F_ExternalCall, 7, 1},
        {"external_call7", F_ExternalCall, 8, 1},
        {"external_call8", F_ExternalCall, 9, 1},
        {"external_define", F_ExternalDefine, -1, 1},
        {"external_define0", F_ExternalDefineN<0>, 3, 1},
        {"external_define1", F_ExternalDefineN<1>, 4, 1},
        {"external_define2", F_ExternalDefineN<2>, 5, 1},
        {"external_define3", F_ExternalDefineN<3>, 6, 1},
        {"external_define4", F_ExternalDefineN<4>, 7, 1},
        {"external_define5", F_ExternalDefineN<5>, 3, 1},
        {"external_define6", F_ExternalDefineN<6>, 3, 1},
        {"external_define7", F_ExternalDefineN<7>, 3, 1},
        {"external_define8", F_ExternalDefineN<8>, 3, 1},
        {"external_free", F_ExternalFree, 1, 1},
    };
    // clang-format on
    BuiltinFunction_RegisterRows(kRows);
}
