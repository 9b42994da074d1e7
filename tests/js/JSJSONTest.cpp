// The JSON object: parse and stringify, and the printing of numbers.
#include "JSTestSupport.h"

#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "js/JSArrayElements.h"
#include "js/JSElementStore.h"
#include "js/JSONText.h"
#include "js/JsonServices.h"
#include "js/JSStartup.h"
#include "vm/GC.h"
#include "vm/ScriptArray.h"

namespace {

// Runs JSON.parse and JSON.stringify as scripts reach them, as methods of the global JSON object,
// and compares the values, texts and errors they give. The fixture builds the global objects for
// each test and wraps both calls in Parse and Stringify; a failed call shows as a missing text or
// as a pending exception, which tests clear where an earlier error could pass for the new one. One
// test swaps the structure writer in g_JsonServices, a record shared by the whole program, and
// puts it back at its end. The others cover number texts, cycles and depth.
class JSJson : public JSTest {
protected:
    void SetUp() override
    {
        // The order matters: the base sets up the runtime, the global objects are built in it, and
        // only then is there a JSON object to look up.
        JSTest::SetUp();
        JS_InitGlobalObjects();
        m_json = Global("JSON").obj;
    }

    ScriptValue Parse(const char* text) { return CallMethod(m_json, "parse", {Text(text)}); }

    // Gives a marker in place of the text when the result is no string, as after an exception; the
    // marker is not valid JSON, so it cannot be mistaken for a written value. The result is
    // released only after its text has been copied.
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
    // Rooted while its members are read; a and third are reached through it and need no roots of
    // their own.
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
    // JSON null is read as undefined, and true below as the number 1, not as a boolean.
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
    // Positions count from 0 and name the offending character: in the last text the brace, the
    // quoted name and the space take 0 to 4, so the 1 is at 5. Input that merely ends too early
    // gets the message without a position.
    const Failure failures[] = {
        {"1 2", "JSON.parse - unexpected non-whitespace character at pos 2 of input"},
        {"[1,", "JSON.parse - error parsing input data"},
        {"", "JSON.parse - error parsing input data"},
        {"{\"a\" 1}", "JSON.parse - unexpected non-whitespace character at pos 5 of input"},
    };
    for (const Failure& failure : failures) {
        // Cleared first, so that an error left by the row before cannot satisfy the checks.
        PendingException.value = ScriptValue();
        Parse(failure.text);
        EXPECT_EQ(ThrownMember("name"), "SyntaxError") << failure.text;
        EXPECT_EQ(ThrownMember("message"), failure.message) << failure.text;
    }
    // Deeper than the tokener's 32 levels: a parse error, never a crash.
    PendingException.value = ScriptValue();
    // The brackets are balanced, so depth is the only thing wrong with this text.
    Parse((std::string(100, '[') + std::string(100, ']')).c_str());
    EXPECT_EQ(ThrownMember("name"), "SyntaxError");
}

TEST_F(JSJson, StringifyTable)
{
    NBObjectBase* o = NewObject();
    GC_PushRoot(o);
    ScriptValue quoted = Text("q\"/");
    o->AddMemberValue("a", &quoted, PROP_ATTRIBUTES);
    // The member holds its own reference, so the local one can go at once.
    ReleaseValue(&quoted);
    ScriptValue undefined = Undefined();
    o->AddMemberValue("b", &undefined, PROP_ATTRIBUTES);
    // A name in double brackets is internal: neither of the accepted texts below has it. The
    // undefined member, in contrast, is written as null and not left out.
    o->AddMemberReal("[[Hidden]]", 1, PROP_ATTRIBUTES);
    const std::string text = Stringify({ObjectValue(o)});
    // The member map's order is its own.
    EXPECT_TRUE(text == R"({ "a": "q\"\/", "b": null })" || text == R"({ "b": null, "a": "q\"\/" })") << text;
    GC_PopRoot();

    ScriptValue array;
    std::vector<ScriptValue> two = {Number(1), Number(2)};
    ScriptValue constructor = Global("Array");
    // The constructor's native routine is called directly with two arguments, which become the
    // elements. The resulting array is written as an object with its indices as names, not in
    // square brackets.
    static_cast<CScriptRef*>(constructor.obj)->m_nativeRoutine(&array, nullptr, nullptr, 2, two.data());
    GC_PushRoot(array.obj);
    EXPECT_EQ(Stringify({array}), R"({ "0": 1.000000, "1": 2.000000 })");
    GC_PopRoot();

    // Plain values as the data structures write them: reals with six
    // decimals where that reads back, else the shortest text that does;
    // integers whole; what the tokener reads back for NaN and the
    // infinities; a pointer null.
    ScriptValue int64;
    // The value is 2^33 + 5, so cutting it to 32 bits would print 5.
    int64.i64 = 8589934597;
    int64.flags = 0;
    int64.kind = KIND_INT64;
    ScriptValue int32;
    int32.i32 = -5;
    int32.flags = 0;
    int32.kind = KIND_INT32;
    ScriptValue pointer;
    pointer.ptr = &pointer;
    pointer.flags = 0;
    pointer.kind = KIND_PTR;
    struct Case {
        ScriptValue value;
        const char* text;
    };
    // 0.1 reads back from "0.100000" and keeps the six decimals, while 1e-7 would become
    // "0.000000" and read back as 0, so it gets the shortest text instead.
    const Case cases[] = {
        {Number(0.1), "0.100000"},
        {Number(1), "1.000000"},
        {Number(1e21), "1000000000000000000000.000000"},
        {Number(-2.5), "-2.500000"},
        {Number(1e-7), "1e-07"},
        {Number(NAN), "NaN"},
        {Number(INFINITY), "Infinity"},
        {Number(-INFINITY), "-Infinity"},
        {Undefined(), "null"},
        {Bool(true), "true"},
        {Number(5e-324), "5e-324"},
        {int64, "8589934597"},
        {int32, "-5"},
        {pointer, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stringify({c.value}), c.text) << c.text;
    // With no argument at all the text is null, the same as for undefined.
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
    // The way back to outer is met while outer is still being written, which is what makes it a
    // cycle.
    EXPECT_EQ(Stringify({ObjectValue(outer)}), "<no text>");
    EXPECT_EQ(ThrownMember("name"), "TypeError");
    EXPECT_EQ(ThrownMember("message"), "JSON.stringify cannot convert a cyclic structure");

    // The same object twice, side by side, is no cycle.
    NBObjectBase* shared = NewObject();
    NBObjectBase* pair = NewObject();
    GC_PushRoot(pair);
    pair->AddMemberObject("x", shared, PROP_ATTRIBUTES);
    pair->AddMemberObject("y", shared, PROP_ATTRIBUTES);
    // By the time y is reached, the object under x has been finished, so only objects still open
    // may count as repeated.
    EXPECT_NE(Stringify({ObjectValue(pair)}), "<no text>");
    GC_PopRoot();
    GC_PopRoot();
}

// What the stand-in structures below saw of the conversion they were handed.
struct SeenConversion {
    // Starts at -1, a depth no conversion reports, so a writer that was never called cannot pass
    // the depth checks.
    int depth = -1;
    size_t open = 0;
};
SeenConversion g_seen;

// The layer above's map mark: the top bit of the kind word.
constexpr uint32_t kMapMark = 0x80000000u;

// Answers None for a value without the mark, which leaves it to the ordinary conversion. For a
// marked one it notes the conversion's state, stores a new JSON string through json and answers
// Written.
JsonStructure WriteMarkedAsText(JsonConversion* conversion, const ScriptValue* value, json_object** json)
{
    if ((value->kind & kMapMark) == 0)
        return JsonStructure::None;
    g_seen = {conversion->depth, conversion->converting.size()};
    *json = json_object_new_string("structure");
    return JsonStructure::Written;
}

// Stores nothing through json in either case; the answer alone has to stop the conversion.
JsonStructure RefuseMarked(JsonConversion*, const ScriptValue* value, json_object**)
{
    return (value->kind & kMapMark) != 0 ? JsonStructure::Refused : JsonStructure::None;
}

TEST_F(JSJson, StringifyHandsAValueNamingAStructureToTheStructuresWithItsConversion)
{
    ErrorGuard guard;
    // The record as it was, back at the test's end whatever happens.
    struct Restore {
        JsonServices saved = g_JsonServices;
        ~Restore() { g_JsonServices = saved; }
    } restore;
    NBObjectBase* outer = NewObject();
    GC_PushRoot(outer);
    NBObjectBase* inner = NewObject();
    outer->AddMemberObject("inner", inner, PROP_ATTRIBUTES);
    // The mark is added to the kind word of an ordinary number, so the value still reads as 3
    // where nobody looks at the mark.
    ScriptValue marked = Number(3);
    marked.kind |= kMapMark;
    inner->AddMemberValue("m", &marked, PROP_ATTRIBUTES);

    // At the stand-in no value names a structure: the marked value is its
    // number.
    EXPECT_EQ(Stringify({ObjectValue(outer)}), R"({ "inner": { "m": 3.000000 } })");

    // Set only after the check above, which needs the writer that was there before.
    g_JsonServices.writeStructure = WriteMarkedAsText;
    g_seen = {};
    EXPECT_EQ(Stringify({ObjectValue(outer)}), R"({ "inner": { "m": "structure" } })");
    // Both outer and inner are open when m is reached, so the depth is 2 and the list of objects
    // being converted has two entries.
    EXPECT_EQ(g_seen.depth, 2);
    EXPECT_EQ(g_seen.open, 2u);
    // Each stringify starts a conversion of its own.
    g_seen = {};
    // Starting at inner gives depth 1: nothing is carried over from the call before.
    EXPECT_EQ(Stringify({ObjectValue(inner)}), R"({ "m": "structure" })");
    EXPECT_EQ(g_seen.depth, 1);

    // A structure refused refuses the whole conversion.
    g_JsonServices.writeStructure = RefuseMarked;
    EXPECT_EQ(Stringify({ObjectValue(outer)}), "<no text>");
    GC_PopRoot();
}

TEST_F(JSJson, ParseReadsIntegersBeyondSixtyFourBitsAsTheNearestDouble)
{
    ErrorGuard guard;
    // The rows lie around the limits of 64-bit integers. 18446744073709551615 is 2^64 - 1, whose
    // nearest double is 2^64, so it and the row after it give the same value. The row with many
    // leading zeros is long but small: the number of digits alone must not decide.
    const struct {
        const char* text;
        double value;
    } numbers[] = {
        {"100000000000000000000", 1e20},
        {"-10000000000000000000", -1e19},
        {"-99999999999999999999", -99999999999999999999.0},
        {"18446744073709551615", 18446744073709551615.0},
        {"18446744073709551616", 18446744073709551616.0},
        {"9223372036854775808", 9223372036854775808.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"  00000000000000000000000000012 ", 12},
        {"-9223372036854775808", -9223372036854775808.0},
    };
    for (const auto& n : numbers) {
        const ScriptValue parsed = Parse(n.text);
        EXPECT_EQ(parsed.Kind(), KIND_NUMBER) << n.text;
        // Compared exactly, since a value one step off the nearest double would be wrong.
        EXPECT_EQ(parsed.real, n.value) << n.text;
    }

    // Digits in strings and comments are not numbers, and the rest of the
    // text is read as it stands.
    ScriptValue parsed = Parse(R"(["1000000000000000000000", "x\" 1000000000000000000000", )"
                               R"('y 1000000000000000000000', /* 1000000000000000000000 */ )"
                               R"(1000000000000000000000, -1e400])");
    // The five elements are three strings, one large number and -1e400, which is beyond the range
    // of a double and becomes minus infinity. The second string has an escaped quote before its
    // digits, so that quote must not be taken for the string's end.
    ASSERT_EQ(parsed.Kind(), KIND_OBJECT);
    GC_PushRoot(parsed.obj);
    EXPECT_EQ(JS_ArrayLengthOf(parsed.obj), 5u);
    const char* const texts[] = {"1000000000000000000000", "x\" 1000000000000000000000", "y 1000000000000000000000"};
    const char* const names[] = {"0", "1", "2", "3", "4"};
    ScriptValue element;
    for (int i = 0; i < 3; ++i) {
        JS_Get(parsed.obj, &element, names[i]);
        EXPECT_EQ(TextOf(element), texts[i]);
        ReleaseValue(&element);
    }
    JS_Get(parsed.obj, &element, names[3]);
    EXPECT_EQ(element.real, 1e21);
    JS_Get(parsed.obj, &element, names[4]);
    EXPECT_EQ(element.real, -INFINITY);
    GC_PopRoot();

    // A syntax error after such a number is placed in the text as given.
    PendingException.value = ScriptValue();
    Parse("[1 x]");
    EXPECT_EQ(ThrownMember("message"), "JSON.parse - unexpected non-whitespace character at pos 3 of input");
    PendingException.value = ScriptValue();
    // The bracket is at 0, the 21 digits at 1 to 21 and the space at 22, so x is at 23. Were the
    // number replaced by a shorter text before parsing, the reported position would have to be
    // mapped back.
    Parse("[100000000000000000000 x]");
    EXPECT_EQ(ThrownMember("message"), "JSON.parse - unexpected non-whitespace character at pos 23 of input");
}

TEST_F(JSJson, EveryFiniteDoubleComesBackFromItsText)
{
    ErrorGuard guard;
    // Picked for the edges: the smallest and largest doubles, a subnormal, whole numbers beyond
    // 2^53 and 2^64, and negative zero.
    const double doubles[] = {0.1,
                              1.0 / 3,
                              1e20,
                              18446744073709551616.0,
                              1e21,
                              123456789.123456789,
                              9007199254740994.0,
                              -0.0,
                              5e-324,
                              2.5e-310,
                              1e-7,
                              -123.456e-200,
                              1.7976931348623157e308,
                              -1.7976931348623157e308};
    for (double d : doubles) {
        const std::string text = Stringify({Number(d)});
        const ScriptValue back = Parse(text.c_str());
        ASSERT_EQ(back.Kind(), KIND_NUMBER) << text;
        EXPECT_EQ(back.real, d) << text;
        // -0.0 compares equal to 0.0, so the check above would not notice a lost sign.
        EXPECT_EQ(std::signbit(back.real), std::signbit(d)) << text;
    }
}

TEST_F(JSJson, NestingBeyondTheBoundIsATypeErrorForObjectsAndEngineArrays)
{
    ErrorGuard guard;
    // JSON_DEPTH_MAX objects are written; one more is refused.
    NBObjectBase* outer = NewObject();
    GC_PushRoot(outer);
    NBObjectBase* inner = outer;
    // Counting starts at 1 because outer is the first level; the loop adds the rest and leaves
    // inner at the deepest object.
    for (int i = 1; i < JSON_DEPTH_MAX; ++i) {
        NBObjectBase* next = NewObject();
        inner->AddMemberObject("o", next, PROP_ATTRIBUTES);
        inner = next;
    }
    EXPECT_NE(Stringify({ObjectValue(outer)}), "<no text>");
    // One more object under the deepest takes the same structure over the bound.
    inner->AddMemberObject("o", NewObject(), PROP_ATTRIBUTES);
    EXPECT_EQ(Stringify({ObjectValue(outer)}), "<no text>");
    EXPECT_EQ(ThrownMember("name"), "TypeError");
    EXPECT_EQ(ThrownMember("message"), "JSON cannot hold a structure nested this deep");
    GC_PopRoot();

    // Engine arrays 200,000 deep, each the only element of the one above:
    // refused as soon as the bound is passed, before the native stack runs
    // out.
    ScriptValue chain = Number(0);
    // Each pass wraps the chain so far as element 0 of a new array. The assignment gives chain a
    // reference of its own, so releasing holder afterwards leaves the array alive; released before
    // it, the array would be gone.
    for (int i = 0; i < 200000; ++i) {
        ScriptValue holder;
        SetValueUndefined(&holder);
        SetIndexedValue(&holder, &chain, 0);
        chain = holder;
        ReleaseValue(&holder);
    }
    // Both halves of the test expect the same message, so the first error has to be cleared or it
    // would pass for the second.
    PendingException.value = ScriptValue();
    EXPECT_EQ(Stringify({chain}), "<no text>");
    EXPECT_EQ(ThrownMember("message"), "JSON cannot hold a structure nested this deep");
    ReleaseValue(&chain);
}

}  // namespace
