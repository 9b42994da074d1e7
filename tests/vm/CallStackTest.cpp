// The call stack: frames pushed by C++ scopes and by compiled code chain
// newest first and unwind in nesting order.
#include <gtest/gtest.h>

#include <string>

#include "vm/CallStack.h"

namespace {

std::string Chain()
{
    std::string text;
    for (const CallStackFrame* frame = CallStackTop; frame != nullptr; frame = frame->previous)
        text += std::string(frame->name) + ":" + std::to_string(frame->line) + " ";
    return text;
}

TEST(CallStack, ScopesChainNewestFirstAndUnwindInOrder)
{
    ASSERT_EQ(CallStackTop, nullptr);
    CallStackFrame compiled = {nullptr, "vtl_Script_a", 3};
    SetCurrentCallStackTop(&compiled);
    {
        CallStackScope script("vtl_Script_b", 7);
        {
            CallStackScope builtin("string_length");
            EXPECT_EQ(Chain(), "string_length:-1 vtl_Script_b:7 vtl_Script_a:3 ");
        }
        script.SetLine(8);
        EXPECT_EQ(Chain(), "vtl_Script_b:8 vtl_Script_a:3 ");
    }
    EXPECT_EQ(CallStackTop, &compiled);
    SetCurrentCallStackTop(nullptr);
    EXPECT_EQ(Chain(), "");
}

}  // namespace
