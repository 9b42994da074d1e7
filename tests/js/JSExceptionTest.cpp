// Exceptions through bytecode: try blocks, throws from scripts and from
// native call-backs, finally blocks, the unhandled report, and the error
// objects of the throw routines.
#include "JSTestSupport.h"

#include "js/JSCall.h"
#include "js/JSInternalFunctions.h"

namespace {

using JSException = JSTest;

// A native routine that calls the function value of its first argument, as a
// sort comparator or another call-back would; it returns at once when the
// call ends with an exception.
int g_callBackStatus = -1;
void CallBack(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    ScriptValue inner;
    g_callBackStatus = JS_CallValue(nullptr, &inner, &args[0], argCount - 1, args + 1);
    if (g_callBackStatus == 2)
        return;
    *result = inner;
    ReleaseValue(&inner);
}

// The thrower throws the text "boom" while its stack holds its argument;
// main calls it through the native call-back with its own argument on its
// stack and as the call-back's second argument, and catches.
const char* const kCallBackSource = R"(
.entry thrower args=1
    push.v arg.#0
    push.s "boom"
    conv.s.v
    call.i {throw} 1
    popz.v
    popz.v
    push.i.i 0
    conv.i.v
    ret.v

.entry main locals=1 args=1
    push.i -1
    conv.i.v
    push.i @handler
    conv.i.v
    call.i {try_hook} 2
    popz.v
    push.v arg.#0
    push.v arg.#0
    push.i THROWER
    conv.i.v
    call.i {script_ref} 1
    call.i call_back 2
    popz.v
    popz.v
    call.i {try_unhook} 0
    popz.v
    push.s "not thrown"
    conv.s.v
    ret.v
handler:
    call.i {try_unhook} 0
    popz.v
    call.i {finish_catch} 0
    popz.v
    ret.v
)";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(JSException, AThrowInsideANativeCallBackIsCaughtByTheScript)
{
    Builtin("call_back", CallBack);
    const int32_t thrower = 100000 + Script_Count();
    Load(Replace(WithIds(kCallBackSource), "THROWER", std::to_string(thrower)).c_str());
    g_callBackStatus = -1;
    // The text every stack holds while the exception unwinds: only this
    // test's reference is left afterwards.
    ScriptValue held = Text("held on the stacks");
    ScriptString* record = held.str;
    std::vector<ScriptValue> arguments(1, held);  // a reference of its own, which Run releases
    ScriptValue result = Run("main", std::move(arguments));
    EXPECT_EQ(g_callBackStatus, 2);
    EXPECT_EQ(TextOf(result), "boom");
    EXPECT_FALSE(PendingException.pending);
    EXPECT_FALSE(JS_CurrentException.exceptionPending);
    EXPECT_EQ(record->RefCount(), 1);
    ReleaseValue(&result);
    ReleaseValue(&held);
}

// A finally-only try block in a called script runs its finally part, which
// passes the exception on to the caller's try block.
const char* const kFinallySource = R"(
.entry inner
    push.i @finally
    conv.i.v
    push.i -1
    conv.i.v
    call.i {try_hook} 2
    popz.v
    push.s "inner's"
    conv.s.v
    push.d 7
    conv.d.v
    call.i {throw} 1
    popz.v
    popz.v
    push.i.i 0
    conv.i.v
    ret.v
finally:
    call.i {try_unhook} 0
    popz.v
    popz.v
    call.i {finish_finally} 0
    popz.v
    push.i.i 0
    conv.i.v
    ret.v

.entry outer
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call.i {try_hook} 2
    popz.v
    push.s "outer's"
    conv.s.v
    call.i inner 0
    popz.v
    popz.v
    push.i.i 0
    conv.i.v
    ret.v
caught:
    call.i {try_unhook} 0
    popz.v
    call.i {finish_catch} 0
    popz.v
    ret.v
)";

TEST_F(JSException, AFinallyPartRethrowsToTheNextTryBlock)
{
    Load(WithIds(kFinallySource).c_str());
    ScriptValue result = Run("outer");
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 7);
    // The inner try block has no catch part: only its finally part's rethrow
    // can have brought the value to the outer catch.
}

TEST_F(JSException, AThrowWithoutHandlerIsReported)
{
    Load(WithIds(R"(
.entry main
    push.s "held"
    conv.s.v
    push.i.i 5
    conv.i.v
    call.i {throw} 1
    popz.v
    popz.v
    push.i.i 1
    conv.i.v
    ret.v
)")
             .c_str());
    ErrorGuard guard;
    Run("main");
    EXPECT_NE(guard.Take().find("Unable to find a handler for exception 5\nNO CALLSTACK"), std::string::npos);
    EXPECT_FALSE(PendingException.pending);
}

TEST_F(JSException, TheThrowRoutinesMakeErrorObjectsOfTheirKind)
{
    ErrorGuard guard;  // nothing runs: no handler
    JS_ThrowTypeError("bad thing");
    EXPECT_EQ(ThrownMember("name"), "TypeError");
    EXPECT_EQ(ThrownMember("message"), "bad thing");
    EXPECT_EQ(ThrownMember("callstack"), "");
    NBObjectBase* error = PendingException.value.obj;
    EXPECT_STREQ(error->m_className, "Error");
    ASSERT_NE(error->m_prototype, nullptr);
    EXPECT_EQ(error->m_prototype, JS_Prototypes.error[JS_TYPE_ERROR]);
    EXPECT_EQ(error->m_prototype->m_prototype, JS_Prototypes.error[JS_ERROR]);
    JS_ThrowRangeError("r");
    EXPECT_EQ(ThrownMember("name"), "RangeError");
    JS_ThrowReferenceError("f");
    EXPECT_EQ(ThrownMember("name"), "ReferenceError");
    JS_ThrowSyntaxError("s");
    EXPECT_EQ(ThrownMember("name"), "SyntaxError");
    EXPECT_TRUE(JS_CurrentException.exceptionPending);

    // The constructors give the same objects, called or with new.
    ScriptValue message = Text("m");
    ScriptValue made;
    JS_URIErrorConstructor(&made, nullptr, nullptr, 1, &message);
    ScriptValue name;
    JS_GetProperty(made.obj, &name, "name");
    EXPECT_EQ(TextOf(name), "URIError");
    JS_ErrorConstructor(&made, nullptr, nullptr, 0, nullptr);
    JS_GetProperty(made.obj, &name, "message");
    EXPECT_EQ(TextOf(name), "");
    ReleaseValue(&message);
}

TEST_F(JSException, UnhookWithoutTryRecordDoesNothing)
{
    Load(WithIds(R"(
.entry main
    call.i {try_unhook} 0
    popz.v
    push.i.i 3
    conv.i.v
    ret.v
)")
             .c_str());
    ScriptValue result = Run("main");
    EXPECT_EQ(result.real, 3);
}

TEST_F(JSException, TryBlocksWithComputedHandlersAreRefused)
{
    Load(WithIds(R"(
.entry main locals=1
    push.l.v local.where
    push.i -1
    conv.i.v
    call.i {try_hook} 2
    popz.v
    push.i.i 3
    conv.i.v
    ret.v
)")
             .c_str());
    ErrorGuard guard;
    Run("main");
    EXPECT_NE(guard.Take().find("a try block's handler offsets must be constants"), std::string::npos);
}

}  // namespace
