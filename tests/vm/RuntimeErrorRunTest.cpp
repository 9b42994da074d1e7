// An error raised by a built-in while bytecode runs: the report names the
// running code, its source line and the built-in on the call stack.
#include <gtest/gtest.h>

#include <string>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"
#include "vm/CallStack.h"
#include "vm/RuntimeError.h"

namespace {

void FailingBuiltin(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    ReportError("%s went wrong", "fail");
}

TEST_F(VMTest, ABuiltinsErrorNamesTheRunningLine)
{
    ErrorGuard errors;
    Builtin("fail", FailingBuiltin);
    Load(".entry main\n"
         " push.i.i 1\n"
         " popz.i\n"
         " call.i fail 0\n"
         " popz.v\n");
    // The call is the only instruction whose top byte is 0xD9.
    uint32_t callOffset = 0;
    while (callOffset < static_cast<uint32_t>(m_program.length) && m_program.code[callOffset + 3] != 0xD9)
        callOffset += 4;
    ASSERT_LT(callOffset, static_cast<uint32_t>(m_program.length));
    const char* source = "x = 1;\nfail();\n";
    const LineTableEntry pairs[] = {{0, 0}, {callOffset, 7}};
    Entry("main")->SetDebugInfo(pairs, sizeof pairs, source);

    ScriptValue result = Run("main");
    ReleaseValue(&result);

    const std::string hashes(92, '#');
    const std::string expected = hashes + "\n" +
                                 "FATAL ERROR in\n"
                                 "action number 1\n"
                                 "of <Unknown Event>\n"
                                 "for object <undefined>:\n"
                                 "\n"
                                 "\n"
                                 "fail went wrong\n"
                                 " at main (line 2) - fail();\n" +
                                 hashes + "\n" + std::string(92, '-') + "\n" +
                                 "called from - fail\n";
    // Older frames (the run's own) may follow the built-in's.
    EXPECT_EQ(errors.Report().substr(0, expected.size()), expected);
    EXPECT_EQ(errors.Message(), "fail went wrong");
    EXPECT_EQ(CallStackTop, nullptr);
}

}  // namespace
