// The JSON object: parse and stringify, and the printing of numbers.
#include "JSTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "js/JSArrayElements.h"
#include "js/JSElementStore.h"
#include "js/JSStartup.h"
#include "vm/GC.h"

namespace {

class JSJson : public JSTest {
protected:
    void SetUp() override
    {
        JSTest::SetUp();
        JS_InitGlobalObjects();
        m_json = Global("JSON").obj;
    }

    ScriptValue Parse(const char* text) { return CallMethod(m_json, "parse", {Text(text)}); }

    std::string Stringify(std::vector<ScriptValue> args)
    {
        ScriptValue text = CallMethod(m_json, "stringify", std::move(args));
        std::string result = text.Kind() == KIND_STRING ? TextOf(text) : "<no text>";
        ReleaseValue(&text);
        return result;
    }

    NBObjectBase* m_json = nullptr;
};

TEST_F(JSJson, ParseBuildsObjectsArraysAndValues)
{
    ErrorGuard guard;
    ScriptValue parsed = Parse(R"({"a": [1, 2, {"b": null}], "c": true})");
    ASSERT_EQ(parsed.Kind(), KIND_OBJECT);
    GC_PushRoot(parsed.obj);
    ScriptValue a;
    JS_Get(parsed.obj, &a, "a");
    ASSERT_EQ(a.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_IsArrayObject(a.obj));
    EXPECT_EQ(JS_ArrayLengthOf(a.obj), 3u);
    ScriptValue third;
    JS_Get(a.obj, &third, "2");
    ScriptValue b;
    JS_Get(third.obj, &b, "b");
    EXPECT_EQ(b.Kind(), KIND_UNDEFINED);
    ScriptValue c;
    JS_Get(parsed.obj, &c, "c");
    EXPECT_EQ(c.Kind(), KIND_NUMBER);
    EXPECT_EQ(c.real, 1.0);
    GC_PopRoot();

    EXPECT_EQ(TextOf(Parse("\"x\"")), "x");
    EXPECT_EQ(Parse("null").Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Parse("12.5").real, 12.5);

    struct Failure {
        const char* text;
        const char* message;
    };
    const Failure failures[] = {
        {"1 2", "JSON.parse - unexpected non-whitespace character at pos 2 of input"},
        {"[1,", "JSON.parse - error parsing input data"},
        {"", "JSON.parse - error parsing input data"},
        {"{\"a\" 1}", "JSON.parse - unexpected non-whitespace character at pos 5 of input"},
    };
    for (const Failure& failure : failures) {
        PendingException.value = ScriptValue();
        Parse(failure.text);
        EXPECT_EQ(ThrownMember("name"), "SyntaxError") << failure.text;
        EXPECT_EQ(ThrownMember("message"), failure.message) << failure.text;
    }
    // Deeper than the tokener's 32 levels: a parse error, never a crash.
    PendingException.value = ScriptValue();
    Parse((std::string(100, '[') + std::string(100, ']')).c_str());
    EXPECT_EQ(ThrownMember("name"), "SyntaxError");
}

TEST_F(JSJson, StringifyTable)
{
    NBObjectBase* o = NewObject();
    GC_PushRoot(o);
    ScriptValue quoted = Text("q\"/");
    o->AddMemberValue("a", &quoted, PROP_ATTRIBUTES);
    ReleaseValue(&quoted);
    ScriptValue undefined = Undefined();
    o->AddMemberValue("b", &undefined, PROP_ATTRIBUTES);
    o->AddMemberReal("[[Hidden]]", 1, PROP_ATTRIBUTES);
    const std::string text = Stringify({ObjectValue(o)});
    // The member map's order is its own.
    EXPECT_TRUE(text == R"({ "a": "q\"\/", "b": null })" || text == R"({ "b": null, "a": "q\"\/" })") << text;
    GC_PopRoot();

    ScriptValue array;
    std::vector<ScriptValue> two = {Number(1), Number(2)};
    ScriptValue constructor = Global("Array");
    static_cast<CScriptRef*>(constructor.obj)->m_nativeRoutine(&array, nullptr, nullptr, 2, two.data());
    GC_PushRoot(array.obj);
    EXPECT_EQ(Stringify({array}), R"({ "0": 1, "1": 2 })");
    GC_PopRoot();

    // Numbers: the shortest text that reads back; what JSON cannot hold is
    // null.
    struct Case {
        ScriptValue value;
        const char* text;
    };
    const Case cases[] = {
        {Number(0.1), "0.1"},   {Number(1), "1"},      {Number(1e21), "1e+21"},
        {Number(-2.5), "-2.5"}, {Number(NAN), "null"}, {Number(INFINITY), "null"},
        {Undefined(), "null"},  {Bool(true), "true"},  {Number(5e-324), "5e-324"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stringify({c.value}), c.text) << c.text;
    EXPECT_EQ(Stringify({}), "null");
}

TEST_F(JSJson, StringifyRefusesACycle)
{
    ErrorGuard guard;
    NBObjectBase* outer = NewObject();
    GC_PushRoot(outer);
    NBObjectBase* inner = NewObject();
    outer->AddMemberObject("inner", inner, PROP_ATTRIBUTES);
    inner->AddMemberObject("back", outer, PROP_ATTRIBUTES);
    EXPECT_EQ(Stringify({ObjectValue(outer)}), "<no text>");
    EXPECT_EQ(ThrownMember("name"), "TypeError");
    EXPECT_EQ(ThrownMember("message"), "JSON.stringify cannot convert a cyclic structure");

    // The same object twice, side by side, is no cycle.
    NBObjectBase* shared = NewObject();
    NBObjectBase* pair = NewObject();
    GC_PushRoot(pair);
    pair->AddMemberObject("x", shared, PROP_ATTRIBUTES);
    pair->AddMemberObject("y", shared, PROP_ATTRIBUTES);
    EXPECT_NE(Stringify({ObjectValue(pair)}), "<no text>");
    GC_PopRoot();
    GC_PopRoot();
}

}  // namespace
