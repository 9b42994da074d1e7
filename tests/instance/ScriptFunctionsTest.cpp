// The script and time line built-ins: script_execute's argument cap, script
// moments added to a time line (in order, running their script) and the
// time line queries and refusals.
#include <gtest/gtest.h>

#include "data/ScriptFunctions.h"
#include "data/TimeLine.h"
#include "ds/BuiltinCallSupport.h"
#include "instance/EventLogFixture.h"
#include "vm/ErrorTestSupport.h"
#include "vm/VMInterpreter.h"
#include "vm/Script.h"

namespace {

const char* const kScriptGame =
    "code\n"
    ".entry s_count\n    call.i log_count 0\n    popz.v\n    exit.i\n"
    ".entry m_ten\n    exit.i\n"
    ".entry s_bad\n    push.s \"a\"\n    conv.s.v\n    push.i 1\n    conv.i.v\n    sub.v.v\n    popz.v\n    exit.i\n"
    "end\n"
    "script s_count code=s_count\n"
    "script s_bad code=s_bad\n"
    "timeline t_main\n  moment 10 code=m_ten\nend\n"
    "object o\nend\n";

// Logs the argument count of the script that is running, taken from the VM. The built-in's own
// count would be 0, since s_count calls it without arguments.
void LogCount(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    EventLog().push_back("args " + std::to_string(VM_CurrentArgCount));
}

class ScriptFunctionsTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        BuiltinFunction_Register("log_count", LogCount, 0, 0);
        ScriptFunctions_Register();
        ScriptFunctions_RegisterTimeLines();
        LoadGame(kScriptGame);
    }
    static double Real(const char* name, std::vector<Value> args) { return CallBuiltin(name, args).Real(); }
    // The times in stored order, unsorted, so that a wrong order shows. The time line must exist,
    // as the pointer is not checked.
    static std::vector<int32_t> Times(int32_t timeline)
    {
        const CTimeLine* t = TimeLine_Get(timeline);
        std::vector<int32_t> times;
        for (int32_t n = 0; n < t->GetMomentCount(); ++n)
            times.push_back(t->GetMomentTime(n));
        return times;
    }
};

TEST_F(ScriptFunctionsTest, ScriptExecuteHandsOnAtMostFifteenArguments)
{
    // The first argument picks script 0 and is not handed on. With extra at 20 the call has 21
    // arguments, of which the script sees 15.
    for (int extra : {0, 3, 15, 20}) {
        std::vector<Value> args{0};
        for (int n = 0; n < extra; ++n)
            args.emplace_back(n);
        CallBuiltin("script_execute", args);
    }
    EXPECT_EQ(Log(), (std::vector<std::string>{"args 0", "args 3", "args 15", "args 15"}));
    ErrorGuard errors;
    CallBuiltin("script_execute", {5});
    EXPECT_EQ(errors.Take(), "Trying to execute non-existing script.");
    EXPECT_EQ(Real("script_exists", {0}), 1);
    EXPECT_EQ(CallBuiltin("script_get_name", {0}).Text(), "s_count");
}

TEST_F(ScriptFunctionsTest, AFailingScriptsErrorNamesTheScript)
{
    ErrorGuard errors;
    ScriptValue result;
    SetValueUndefined(&result);
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, &result, nullptr));
    const std::string report = errors.Report();
    // A search from the back limited to position 0 matches only at the start, so the report has to
    // open with the script's name.
    EXPECT_EQ(report.rfind("In script s_bad:\n", 0), 0u) << report;
    EXPECT_NE(report.find("FATAL ERROR"), std::string::npos) << report;
    errors.Clear();

    // script_execute hands the failure on as an error of its own caller.
    CallBuiltin("script_execute", {1});
    EXPECT_EQ(errors.Report().rfind("In script s_bad:\n", 0), 0u) << errors.Report();
    errors.Clear();
    // After the failure has been cleared a good script runs normally, and no error is left over
    // from before.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, &result, nullptr));
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(ScriptFunctionsTest, ScriptMomentsGoInTimeOrderAndRunTheirScript)
{
    // The later time is added first. Both land around the existing 10, which gives 2, 10, 30
    // whatever the order of the calls.
    CallBuiltin("timeline_moment_add_script", {0, 30, 0});
    CallBuiltin("timeline_moment_add_script", {0, 2, 0});
    // A time that has a moment keeps it.
    CallBuiltin("timeline_moment_add_script", {0, 10, 0});
    EXPECT_EQ(Times(0), (std::vector<int32_t>{2, 10, 30}));
    // Position 1 is time 10. A script of -1 means that the moment still has its code; had the call
    // replaced it, this would be 0.
    EXPECT_EQ(TimeLine_Get(0)->GetMomentScript(1), -1);
    EXPECT_EQ(Real("timeline_size", {0}), 3);
    EXPECT_EQ(Real("timeline_max_moment", {0}), 30);

    // The last argument is a position, not a time: position 0 is the moment at time 2, and its
    // script runs with no arguments.
    PerformTimelineMoment(nullptr, nullptr, 0, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"args 0"}));

    CallBuiltin("timeline_moment_clear", {0, 10});
    // No moment lies at 11, so this call changes nothing.
    CallBuiltin("timeline_moment_clear", {0, 11});
    EXPECT_EQ(Times(0), (std::vector<int32_t>{2, 30}));
    CallBuiltin("timeline_clear", {0});
    // An emptied time line answers 0, while a missing one answers -1.
    EXPECT_EQ(Real("timeline_max_moment", {0}), 0);
}

TEST_F(ScriptFunctionsTest, MissingTimeLinesGiveDefaultsAndDeletingOneIsAnError)
{
    ErrorGuard errors;
    EXPECT_EQ(Real("timeline_size", {4}), -1);
    EXPECT_EQ(Real("timeline_max_moment", {4}), -1);
    EXPECT_EQ(CallBuiltin("timeline_get_name", {4}).Text(), "<undefined>");
    EXPECT_EQ(Real("timeline_delete", {4}), 0);
    EXPECT_EQ(errors.Take(), "Trying to delete non-existing timeline.");
    const double added = Real("timeline_add", {});
    // t_main is 0, so the added time line gets 1. Deleting 0 then moves it down to 0.
    EXPECT_EQ(added, 1);
    EXPECT_EQ(Real("timeline_delete", {0}), 1);
    EXPECT_EQ(Real("timeline_exists", {1}), 0);  // the later one moved down
    EXPECT_EQ(Real("timeline_exists", {0}), 1);
}

}  // namespace
