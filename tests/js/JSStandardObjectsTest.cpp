// Function, Boolean and Error objects and the global functions, as their
// builders make them on the global object.
#include "JSTestSupport.h"

#include <cmath>
#include <string>

#include "js/JSBooleanObject.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"
#include "js/JSErrorKinds.h"
#include "js/JSFunctionObject.h"
#include "js/JSGlobalFunctions.h"
#include "js/JSInternalFunctions.h"
#include "js/JSStartup.h"
#include "vm/Variables.h"

namespace {

// Adds the standard objects to the base fixture. The base set-up runs first, as the builders put
// their objects on the global object.
class JSStandard : public JSTest {
protected:
    void SetUp() override
    {
        JSTest::SetUp();
        JS_InitGlobalObjects();
    }
};

// Records self and the arguments it was called with.
NBObjectBase* g_self = nullptr;
// Only the numeric field of each argument is kept, so the calls checked through this list pass
// numbers.
std::vector<double> g_args;
void Record(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    g_self = self;
    // Emptied on each call, so an empty list after an earlier call with arguments proves that the
    // function ran again without any.
    g_args.clear();
    for (int i = 0; i < argCount; ++i)
        g_args.push_back(args[i].real);
    // The result is the argument count.
    result->real = argCount;
    result->kind = KIND_NUMBER;
}

// Calls one recording native function through call and apply, then inspects what bind produces
// without running the bound function.
TEST_F(JSStandard, CallApplyAndBind)
{
    ErrorGuard guard;  // the TypeErrors below find no handler
    // The 3 is the function's declared length, which the bind check below relies on.
    CScriptRef* target = JS_NewNativeMethod(Record, 3);
    NBObjectBase* o = NewObject();

    // Without a first argument the function runs with the global object as self.
    CallMethod(target, "call");
    EXPECT_EQ(g_self, GlobalObject);
    EXPECT_TRUE(g_args.empty());
    CallMethod(target, "call", {ObjectValue(o), Number(1), Number(2)});
    EXPECT_EQ(g_self, o);
    EXPECT_EQ(g_args, (std::vector<double>{1, 2}));
    // A primitive self is turned into an object before the call, so the recorder sees a Boolean
    // object and not the value true.
    CallMethod(target, "call", {Bool(true)});
    ASSERT_NE(g_self, nullptr);
    EXPECT_STREQ(g_self->m_className, "Boolean");

    ScriptValue list;
    // The temporary vector lives until the end of this statement, long enough for the builder to
    // read its two values.
    F_JS_NewArray(&list, nullptr, nullptr, 2, std::vector<ScriptValue>{Number(1), Number(2)}.data());
    CallMethod(target, "apply", {ObjectValue(o), list});
    EXPECT_EQ(g_args, (std::vector<double>{1, 2}));
    // A missing argument list means no arguments, whereas a number in its place is a TypeError, as
    // the next call shows.
    CallMethod(target, "apply", {ObjectValue(o)});
    EXPECT_TRUE(g_args.empty());
    CallMethod(target, "apply", {ObjectValue(o), Number(3)});
    EXPECT_EQ(ThrownMember("message"), "Second argument to Function.prototype.apply is not an object");

    // One argument, 5, is bound; the object before it is the self and does not count. The new
    // length is therefore 3 - 1 = 2, and the bound argument store has one slot.
    ScriptValue bound = CallMethod(target, "bind", {ObjectValue(o), Number(5)});
    ASSERT_EQ(bound.Kind(), KIND_OBJECT);
    ScriptValue* length = bound.obj->FindMemberByName("length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->real, 2);
    ScriptValue* boundArgs = bound.obj->FindMemberByName("[[BoundArgs]]");
    ASSERT_NE(boundArgs, nullptr);
    EXPECT_EQ(JS_ElementStoreOf(boundArgs->obj)->m_slotCount, 1);
    EXPECT_EQ(static_cast<CScriptRef*>(bound.obj)->m_boundSelf.obj, o);
    ScriptValue caller;
    // Merely reading "caller" on a bound function throws.
    JS_Get(bound.obj, &caller, "caller");
    EXPECT_EQ(ThrownMember("message"), "NoMessage");

    // Not on a function: TypeError.
    ScriptValue apply;
    // Taken from a real function and then called on a plain object, which is the only way to reach
    // this check, since the plain object does not offer "apply" itself.
    JS_Get(target, &apply, "apply");
    ScriptValue result;
    JS_CallFunctionObject(o, &result, static_cast<CScriptRef*>(apply.obj), 0, nullptr);
    EXPECT_EQ(ThrownMember("message"), "Using Function.prototype.apply on a non-callable object");

    ScriptValue text = CallMethod(target, "toString");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the text is left open.
    EXPECT_EQ(TextOf(text).rfind("function ", 0), 0u);
    ReleaseValue(&text);
}

TEST_F(JSStandard, Booleans)
{
    ErrorGuard guard;
    ScriptValue constructor = Global("Boolean");
    // The same function object has two entries: the native routine converts to a plain boolean,
    // the construct routine makes a Boolean object.
    auto* ref = static_cast<CScriptRef*>(constructor.obj);
    ScriptValue result;
    ref->m_nativeRoutine(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.Kind(), KIND_BOOL);
    EXPECT_EQ(result.real, 0.0);
    ScriptValue empty = Text("");
    ref->m_nativeRoutine(&result, nullptr, nullptr, 1, &empty);
    EXPECT_EQ(result.real, 0.0);
    ReleaseValue(&empty);
    // The text "0" is not empty and so converts to true, unlike the number 0.
    ScriptValue zero = Text("0");
    ref->m_nativeRoutine(&result, nullptr, nullptr, 1, &zero);
    EXPECT_EQ(result.real, 1.0);
    ReleaseValue(&zero);

    ScriptValue falsity = Bool(false);
    ScriptValue made;
    ref->m_construct(&made, ref, nullptr, 1, &falsity);
    ScriptValue text = CallMethod(made.obj, "toString");
    EXPECT_EQ(TextOf(text), "false");
    ReleaseValue(&text);
    // The prototype is itself a Boolean object that holds false, so its methods work on it
    // directly.
    text = CallMethod(JS_Prototypes.boolean, "toString");
    EXPECT_EQ(TextOf(text), "false");
    ReleaseValue(&text);
    ScriptValue value = CallMethod(made.obj, "valueOf");
    EXPECT_EQ(value.Kind(), KIND_BOOL);

    ScriptValue toString;
    JS_Get(JS_Prototypes.boolean, &toString, "toString");
    // Here self is an ordinary object, which toString refuses instead of converting it.
    JS_CallFunctionObject(NewObject(), &result, static_cast<CScriptRef*>(toString.obj), 0, nullptr);
    EXPECT_EQ(ThrownMember("message"), "Boolean.toString : object is not a Boolean");
}

TEST_F(JSStandard, ErrorsPrintTheirNameAndMessage)
{
    ErrorGuard guard;
    ScriptValue constructor = Global("TypeError");
    auto* ref = static_cast<CScriptRef*>(constructor.obj);
    ScriptValue message = Text("bad");
    ScriptValue error;
    ref->m_construct(&error, ref, nullptr, 1, &message);
    // Released before the error is printed, and the message must still appear in the text.
    ReleaseValue(&message);
    ScriptValue text = CallMethod(error.obj, "toString");
    EXPECT_EQ(TextOf(text), "TypeError: bad");
    ReleaseValue(&text);
    // Without a message only the name is printed, with no colon after it.
    ref->m_construct(&error, ref, nullptr, 0, nullptr);
    text = CallMethod(error.obj, "toString");
    EXPECT_EQ(TextOf(text), "TypeError");
    ReleaseValue(&text);
    ScriptValue result;
    ScriptValue toString;
    JS_Get(JS_Prototypes.error[JS_ERROR], &toString, "toString");
    // toString refuses the base error prototype itself as self, although it is found there.
    JS_CallFunctionObject(JS_Prototypes.error[JS_ERROR], &result, static_cast<CScriptRef*>(toString.obj), 0, nullptr);
    EXPECT_EQ(ThrownMember("message"), "NoMessage");

    // An unhandled error now prints through its toString.
    guard.Clear();
    JS_ThrowRangeError("out of range");
    EXPECT_NE(guard.Take().find("Unable to find a handler for exception RangeError: out of range\n"),
              std::string::npos);
}

TEST_F(JSStandard, GlobalFunctions)
{
    ErrorGuard guard;
    // Takes over the argument values: they are released after the call, which lets the checks
    // create texts inline.
    auto call = [this](const char* name, std::vector<ScriptValue> args) {
        ScriptValue function = Global(name);
        ScriptValue result;
        // Set beforehand, so a function that throws without writing a result leaves undefined.
        SetValueUndefined(&result);
        JS_CallFunctionObject(GlobalObject, &result, static_cast<CScriptRef*>(function.obj),
                              static_cast<int>(args.size()), args.data());
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        return result;
    };
    EXPECT_EQ(call("isNaN", {Text("abc")}).real, 1.0);
    // A missing argument converts to NaN.
    EXPECT_EQ(call("isNaN", {}).real, 1.0);
    EXPECT_EQ(call("isFinite", {Text("12")}).real, 1.0);
    EXPECT_EQ(call("isFinite", {Number(INFINITY)}).real, 0.0);
    // The 0x prefix selects base 16: 1 * 16 + 15 = 31.
    EXPECT_EQ(call("parseInt", {Text("0x1f")}).real, 31);
    call("encodeURI", {Text("a")});
    EXPECT_EQ(ThrownMember("name"), "ReferenceError");
    EXPECT_EQ(ThrownMember("message"), "unimplemented function");
    ScriptValue nan = Global("NaN");
    EXPECT_TRUE(std::isnan(nan.real));
    // The global object holds itself under this name.
    ScriptValue global = Global("global");
    EXPECT_EQ(global.obj, GlobalObject);
}

}  // namespace
