// The script and time line blocks of the resource built-ins.
#include "data/ScriptFunctions.h"

#include "console/Console.h"
#include "data/TimeLine.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScopedRestore.h"
#include "vm/ScriptValue.h"
#include "vm/VMInterpreter.h"

namespace {

// script_execute hands on at most this many arguments after the index.
constexpr int kScriptExecuteArguments = 15;

// Implements the script and time line built-ins as thin handlers over the script and time line
// tables. Each handler that reads arguments first checks argCount and returns without touching the
// result when too few came; otherwise it turns the first argument into an index and looks the
// asset up. Queries answer with a fallback for a missing asset, while executing a script or
// deleting a time line that does not exist reports a runtime error. The two register functions at
// the end bind script-visible names to the handlers.
void F_ScriptExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Result_SetReal(result, Script_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ScriptGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, Script_GetName(GetArgInt32(args, 0)));
}

void F_ScriptGetText(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CScript* script = Script_Get(GetArgInt32(args, 0));
    const char* text = script != nullptr ? script->GetText() : nullptr;
    // A missing script and a script without text both give the empty string, so a caller has to
    // use script_exists to tell them apart.
    SetStringValue(result, text != nullptr ? text : "");
}

void F_ScriptExecute(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    if (!Script_IsValid(index)) {
        ReportRuntimeError("Trying to execute non-existing script.", false);
        return;
    }
    // Copies, since the call consumes its arguments and the caller still
    // owns its own.
    ScriptValue copies[kScriptExecuteArguments + 1];
    int32_t count = 0;
    // Argument 0 is the script index, so copying starts at 1 and shifts each value down by one:
    // for script_execute(s, a, b) argCount is 3, a and b land in slots 0 and 1, and count ends at
    // 2. With 20 arguments, 1 to 15 are copied and the last 4 are dropped.
    for (int n = 1; n < argCount && count < kScriptExecuteArguments; ++n, ++count)
        copies[count] = args[n];
    ScriptArguments arguments{count, copies};
    bool succeeded = false;
    {
        // The called script must see its own number of arguments, not that of script_execute. The
        // inner block limits this to the call, so the caller's count is back before an error is
        // reported.
        const ScopedRestore keepArgCount(VM_CurrentArgCount, count);
        succeeded = Script_Execute(index, self, other, result, &arguments);
    }
    // A script that failed is reported to the caller's code without ending
    // the game.
    if (!succeeded)
        ReportRuntimeError(RuntimeError_LastText(), false);
    // Reached after success and failure alike. Only the first count slots were filled, so only
    // those are released.
    for (int32_t n = 0; n < count; ++n)
        ReleaseValue(&copies[n]);
}

void F_TimeLineExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Result_SetReal(result, TimeLine_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_TimeLineGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, TimeLine_GetName(GetArgInt32(args, 0)));
}

void F_TimeLineAdd(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, TimeLine_Add());
}

void F_TimeLineDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // TimeLine_Delete itself tells whether there was anything to delete, so no separate validity
    // test comes first. A failed delete reports the error and still returns 0 to the script.
    if (!TimeLine_Delete(GetArgInt32(args, 0))) {
        ReportRuntimeError("Trying to delete non-existing timeline.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, 1.0);
}

void F_TimeLineMomentClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // A missing time line is ignored without an error, as in the other handlers that edit one;
    // only deleting reports it.
    if (CTimeLine* timeline = TimeLine_Get(GetArgInt32(args, 0)))
        timeline->ClearMoment(GetArgInt32(args, 1));
}

void F_TimeLineClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (CTimeLine* timeline = TimeLine_Get(GetArgInt32(args, 0)))
        timeline->Clear();
}

void F_TimeLineMomentAdd(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // Does nothing but print this notice, so the time line stays as it was;
    // timeline_moment_add_script is the handler that adds a moment.
    DebugConsole->Output("timeline_moment_add :: deprecated function\n");
}

void F_TimeLineMomentAddScript(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    if (CTimeLine* timeline = TimeLine_Get(GetArgInt32(args, 0)))
        timeline->AddMomentScript(GetArgInt32(args, 1), GetArgInt32(args, 2));
}

void F_TimeLineSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CTimeLine* timeline = TimeLine_Get(GetArgInt32(args, 0));
    // Returns -1 for a missing time line, which keeps it distinct from 0 for an existing one
    // without moments.
    Result_SetReal(result, timeline != nullptr ? timeline->GetMomentCount() : -1.0);
}

void F_TimeLineMaxMoment(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CTimeLine* timeline = TimeLine_Get(GetArgInt32(args, 0));
    if (timeline == nullptr) {
        Result_SetReal(result, -1.0);
        return;
    }
    // GetMomentTime answers 0 for a time line without moments.
    Result_SetReal(result, timeline->GetMomentTime(timeline->GetMomentCount() - 1));
}

}  // namespace

void ScriptFunctions_Register()
{
    // script_execute has -1 where the other rows have a fixed count, as its handler takes a
    // varying number of arguments and checks for the index itself.
    static const BuiltinRow kRows[] = {
        {"script_exists", F_ScriptExists, 1, 0},
        {"script_get_name", F_ScriptGetName, 1, 0},
        {"script_get_text", F_ScriptGetText, 1, 0},
        {"script_execute", F_ScriptExecute, -1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void ScriptFunctions_RegisterTimeLines()
{
    // timeline_name and timeline_get_name share one handler, so a change to it affects both names.
    static const BuiltinRow kRows[] = {
        {"timeline_name", F_TimeLineGetName, 1, 0},
        {"timeline_exists", F_TimeLineExists, 1, 0},
        {"timeline_get_name", F_TimeLineGetName, 1, 0},
        {"timeline_add", F_TimeLineAdd, 0, 1},
        {"timeline_delete", F_TimeLineDelete, 1, 1},
        {"timeline_moment_clear", F_TimeLineMomentClear, 2, 1},
        {"timeline_clear", F_TimeLineClear, 1, 1},
        {"timeline_moment_add", F_TimeLineMomentAdd, 3, 1},
        {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3, 1},
        {"timeline_size", F_TimeLineSize, 1, 1},
        {"timeline_max_moment", F_TimeLineMaxMoment, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
