// Calls of function objects: script functions padded to their declared
// length, the arguments object, native functions and built-in variable
// accessors, construction, instanceof, closures and bound arguments.
#include "JSTestSupport.h"

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"
#include "js/JSInternalFunctions.h"
#include "vm/Code.h"

namespace {

using JSCall = JSTest;

// A script function of the entry (through "@@script_ref@@", as bytecode
// makes one).
ScriptValue ScriptFunction(int32_t scriptIndex)
{
    ScriptValue id = Number(100000 + scriptIndex);
    ScriptValue function;
    F_JS_ScriptRef(&function, nullptr, nullptr, 1, &id);
    return function;
}

TEST_F(JSCall, ScriptFunctionsSeeMissingDeclaredArgumentsAsUndefined)
{
    Load(R"(
.entry third args=3
    push.v arg.#2
    ret.v
.entry first args=3
    push.v arg.#0
    ret.v
)");
    ScriptValue third = ScriptFunction(m_scriptBase);
    ScriptValue first = ScriptFunction(m_scriptBase + 1);
    ScriptValue argument = Number(4);
    ScriptValue result;
    EXPECT_EQ(JS_CallValue(nullptr, &result, &third, 1, &argument), 0);
    EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(JS_CallValue(nullptr, &result, &first, 1, &argument), 0);
    EXPECT_EQ(result.real, 4);
    EXPECT_EQ(JS_CallValue(nullptr, &result, &argument, 1, &argument), 1);  // not a function
}

// A call padded to the declared count passes the padded arguments to the
// code, while the arguments object counts and lists the passed ones.
TEST_F(JSCall, TheArgumentsObjectOfAPaddedCallCountsThePassedArguments)
{
    Load(R"(
.entry count args=2 locals=1 flags=1
    push.v local.#100000
    push.v member.length
    ret.v
.entry last args=2 locals=1 flags=1
    push.v arg.#1
    call.i @@typeof@@ 1
    ret.v
)");
    ScriptValue count = ScriptFunction(m_scriptBase);
    ScriptValue last = ScriptFunction(m_scriptBase + 1);
    ScriptValue args[3] = {Number(1), Number(2), Number(3)};
    ScriptValue result;
    GC_SetEnabled(true);  // the locals object holds the call's arguments object
    struct {
        int passed;
        double length;
    } calls[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& call : calls) {
        SCOPED_TRACE(call.passed);
        EXPECT_EQ(JS_CallValue(nullptr, &result, &count, call.passed, args), 0);
        EXPECT_EQ(result.Kind(), KIND_NUMBER);
        EXPECT_EQ(result.real, call.length);
    }
    EXPECT_EQ(JS_CallValue(nullptr, &result, &last, 1, args), 0);
    EXPECT_EQ(TextOf(result), "undefined");
    ReleaseValue(&result);
    GC_SetEnabled(false);
}

TEST_F(JSCall, TheArgumentsObjectHoldsTheCallsArguments)
{
    Load(".entry f args=3\n push.i.i 0\n conv.i.v\n ret.v\n");
    ScriptValue function = ScriptFunction(m_scriptBase);
    ScriptValue argument = Text("a0");
    ScriptValue arguments;
    JS_CreateArgumentsObject(&arguments, function.obj, 1, &argument, false);
    NBObjectBase* object = arguments.obj;
    EXPECT_STREQ(object->m_className, "Arguments");
    ScriptValue read;
    JS_Get(object, &read, "length");
    EXPECT_EQ(read.real, 1);
    EXPECT_EQ(JS_ElementStoreOf(object)->m_slotCount, 3);
    JS_Get(object, &read, "0");
    EXPECT_EQ(TextOf(read), "a0");
    JS_Get(object, &read, "");  // the empty name is index 0
    EXPECT_EQ(TextOf(read), "a0");
    JS_Get(object, &read, "2");
    EXPECT_EQ(read.Kind(), KIND_UNDEFINED);
    JS_Get(object, &read, "5");  // a named lookup: absent
    EXPECT_EQ(read.Kind(), KIND_UNSET);
    JS_Get(object, &read, "callee");
    EXPECT_EQ(read.obj, function.obj);
    // A put of an element inside the count replaces it; past it, a member.
    ScriptValue replacement = Text("b0");
    EXPECT_TRUE(JS_Put(object, &replacement, "0", false));
    JS_Get(object, &read, "0");
    EXPECT_EQ(TextOf(read), "b0");
    ReleaseValue(&replacement);
    ReleaseValue(&argument);

    ScriptValue strict;
    JS_CreateArgumentsObject(&strict, function.obj, 0, nullptr, true);
    JS_Get(strict.obj, &read, "callee");
    EXPECT_EQ(read.Kind(), KIND_UNSET);
}

int g_nativeCalls = 0;
void CountCalls(ScriptValue*, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    ++g_nativeCalls;
}

// A built-in variable of instance self, array index 0: a value kept here.
double g_builtinValue = 0;
bool GetBuiltin(CInstance*, int32_t index, ScriptValue* out)
{
    EXPECT_EQ(index, 0);
    out->real = g_builtinValue;
    out->kind = KIND_NUMBER;
    return true;
}
bool SetBuiltin(CInstance*, int32_t index, const ScriptValue* value)
{
    EXPECT_EQ(index, 0);
    g_builtinValue = value->real;
    return true;
}

TEST_F(JSCall, BuiltinVariableAccessorsAndNativeFunctions)
{
    NBObjectBase* object = NewObject();
    object->AddMemberObject("speed", JS_CreateAccessorPair(GetBuiltin, SetBuiltin), PROP_ENUMERABLE);
    g_builtinValue = 3;
    ScriptValue read;
    JS_Get(object, &read, "speed");
    EXPECT_EQ(read.real, 3);
    ScriptValue nine = Number(9);
    EXPECT_TRUE(JS_Put(object, &nine, "speed", false));
    EXPECT_EQ(g_builtinValue, 9);
    // A pair without setter ignores the put.
    object->AddMemberObject("fixed", JS_CreateAccessorPair(GetBuiltin, nullptr), PROP_ENUMERABLE);
    EXPECT_FALSE(JS_Put(object, &nine, "fixed", false));

    // new on a function made around an accessor gives a plain object and
    // calls nothing; it has no prototype object for instanceof.
    CScriptRef* native = JS_NewNativeFunction(reinterpret_cast<void*>(CountCalls), 2);
    ScriptValue made;
    g_nativeCalls = 0;
    native->m_construct(&made, native, nullptr, 0, nullptr);
    EXPECT_EQ(g_nativeCalls, 0);
    ASSERT_EQ(made.Kind(), KIND_OBJECT);
    EXPECT_STREQ(made.obj->m_className, "Object");
    EXPECT_EQ(JS_FunctionHasInstance(native, &made), 2);
    // It has no property routines of its own: its members are plain ones.
    ScriptValue* length = native->FindMemberByName("length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->real, 2);
    EXPECT_EQ(length->flags, 0u);
}

TEST_F(JSCall, ConstructingAScriptFunctionYieldsTheNewObject)
{
    Load(R"(
.entry returns_object
    push.i.i 1
    conv.i.v
    ret.v
)");
    ScriptValue function = ScriptFunction(m_scriptBase);
    auto* ref = static_cast<CScriptRef*>(function.obj);
    EXPECT_STREQ(ref->m_className, "Function");
    ScriptValue made;
    ref->m_construct(&made, ref, nullptr, 0, nullptr);
    ASSERT_EQ(made.Kind(), KIND_OBJECT);
    // The prototype slot is the function's property "prototype": writable
    // and configurable, not listed.
    ScriptValue prototype;
    ASSERT_EQ(JS_GetProperty(ref, &prototype, "prototype"), static_cast<uint32_t>(KIND_OBJECT));
    EXPECT_EQ(prototype.flags, 6u);
    EXPECT_EQ(JS_FunctionPrototypeOf(ref), prototype.obj);
    EXPECT_EQ(made.obj->m_prototype, prototype.obj);
    EXPECT_STREQ(prototype.obj->m_className, "FunctionPrototype");
    ScriptValue constructor;
    JS_GetProperty(prototype.obj, &constructor, "constructor");
    EXPECT_EQ(constructor.obj, ref);
    EXPECT_EQ(JS_FunctionHasInstance(ref, &made), 1);
    ScriptValue plain = ObjectValue(NewObject());
    EXPECT_EQ(JS_FunctionHasInstance(ref, &plain), 0);
    ScriptValue number = Number(1);
    EXPECT_EQ(JS_FunctionHasInstance(ref, &number), 0);
}

TEST_F(JSCall, AClosureKeepsTheLocalsOfTheScriptThatMadeIt)
{
    const int32_t reader = 100000 + Script_Count() + 1;
    std::string source = WithIds(R"(
.entry maker locals=1
    push.d 5
    pop.v.d local.kept
    push.i READER
    conv.i.v
    call.i {script_ref} 1
    ret.v
.entry reader
    push.i.i 0
    conv.i.v
    ret.v
)");
    const size_t at = source.find("READER");
    source.replace(at, 6, std::to_string(reader));
    Load(source.c_str());
    ScriptValue function = Run("maker");
    ASSERT_EQ(function.Kind(), KIND_OBJECT);
    auto* ref = static_cast<CScriptRef*>(function.obj);
    ASSERT_EQ(ref->m_capturedScope.Kind(), KIND_OBJECT);
    NBObjectBase* locals = ref->m_capturedScope.obj;
    // Still a live object after the run, holding the local.
    EXPECT_GE(locals->m_tableIndex, 0);
    EXPECT_EQ(locals->SlotRef(0)->real, 5);
}

TEST_F(JSCall, BoundArgumentsComeBeforeTheCallsOwn)
{
    Load(R"(
.entry spread args=3
    push.v arg.#0
    push.v arg.#2
    sub.v.v
    push.v arg.#1
    mul.v.v
    ret.v
.entry main args=1
    push.d 30
    conv.d.v
    push.v arg.#0
    push.v arg.#0
    call.v 1
    ret.v
)");
    ScriptValue function = ScriptFunction(m_scriptBase);
    ScriptValue bound;
    NBObjectBase* array = JS_NewArrayObject(&bound, 2);
    ScriptValue ten = Number(10);
    ScriptValue twenty = Number(20);
    JS_ElementStoreSet(JS_ElementStoreOf(array), 0, &ten);
    JS_ElementStoreSet(JS_ElementStoreOf(array), 1, &twenty);
    function.obj->AddMemberObject("[[BoundArgs]]", array, 0);
    ScriptValue result = Run("main", {function});
    EXPECT_EQ(result.real, (10 - 30) * 20);
}

}  // namespace
