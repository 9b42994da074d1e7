// String objects with their UTF-16 positions, String.prototype's methods and
// RegExp objects with the String methods' regular-expression paths.
#include "JSTestSupport.h"

#include <string>
#include <vector>

#include "js/JSArrayElements.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSRegExp.h"
#include "js/JSStartup.h"
#include "js/JSStringObject.h"
#include "vm/GC.h"

namespace {

// Each test starts with freshly initialised global objects, because the helpers need the String
// and RegExp prototypes in place.
class JSStrings : public JSTest {
protected:
    void SetUp() override
    {
        JSTest::SetUp();
        JS_InitGlobalObjects();
    }

    // The method called on the text's String object.
    static ScriptValue On(const char* text, const char* method, std::vector<ScriptValue> args = {})
    {
        ScriptValue value = Text(text);
        ScriptValue wrapper;
        EXPECT_EQ(F_JS_ToObject(&wrapper, &value), 0);
        ReleaseValue(&value);
        // Nothing but a local variable refers to the wrapper, so it is rooted while the method
        // runs and may allocate. The pop has to balance this push.
        GC_PushRoot(wrapper.obj);
        ScriptValue result = CallMethod(wrapper.obj, method, std::move(args));
        GC_PopRoot();
        return result;
    }

    // A new RegExp object.
    static ScriptValue Pattern(const char* source, const char* flags = nullptr)
    {
        std::vector<ScriptValue> args = {Text(source)};
        // Without flags the argument is left out entirely, so the constructor sees one argument
        // and not an undefined second one.
        if (flags != nullptr)
            args.push_back(Text(flags));
        ScriptValue made;
        JS_RegExp_Construct(&made, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        // The object is returned without a root; a caller that goes on allocating must push one
        // itself.
        return made;
    }
};

TEST_F(JSStrings, UTF16PositionsAndIndexProperties)
{
    // Six bytes in UTF-8 but five UTF-16 units, as the accented letter takes two bytes. Length is
    // 5, and index 1 yields both bytes of that letter.
    ScriptValue value = Text("h\xC3\xA9llo");
    ScriptValue wrapper;
    ASSERT_EQ(F_JS_ToObject(&wrapper, &value), 0);
    GC_PushRoot(wrapper.obj);
    ScriptValue length;
    JS_Get(wrapper.obj, &length, "length");
    EXPECT_EQ(length.real, 5);
    ScriptValue second;
    JS_Get(wrapper.obj, &second, "1");
    EXPECT_EQ(TextOf(second), "\xC3\xA9");
    ReleaseValue(&second);
    // Only the canonical spelling of an index names a character; these spellings are ordinary
    // names that do not exist.
    for (const char* absent : {"01", "-1", "1.0"}) {
        ScriptValue read;
        JS_Get(wrapper.obj, &read, absent);
        EXPECT_EQ(read.Kind(), KIND_UNSET) << absent;
    }
    ScriptValue past;
    // Index 5 equals the length, one past the last character. The own-property read gives
    // undefined here, not unset as for the names above.
    JS_GetOwnProperty(wrapper.obj, &past, "5");
    EXPECT_EQ(past.Kind(), KIND_UNDEFINED);
    GC_PopRoot();
    ReleaseValue(&value);

    // One character above U+FFFF: two units.
    const char* const kClef = "\xF0\x9D\x84\x9E";
    // U+1D11E splits into 0xD834 (55348) and 0xDD1E (56606).
    EXPECT_EQ(Show(On(kClef, "charCodeAt", {Number(0)})), "55348");
    EXPECT_EQ(Show(On(kClef, "charCodeAt", {Number(1)})), "56606");
    EXPECT_EQ(On(kClef, "charAt", {Number(0)}).Kind(), KIND_STRING);
    // Half of a surrogate pair is still returned, encoded by itself in three bytes.
    EXPECT_EQ(TextOf(On(kClef, "charAt", {Number(0)})).size(), 3u);
    ScriptValue pair = Global("String");
    // The two halves passed together are joined into the one four-byte character again.
    std::vector<ScriptValue> units = {Number(0xD834), Number(0xDD1E)};
    EXPECT_EQ(TextOf(CallMethod(pair.obj, "fromCharCode", units)), kClef);
    // Codes are truncated and reduced modulo 65536: 65.9 becomes 65 and 65601 becomes 65, so both
    // give "A".
    EXPECT_EQ(TextOf(CallMethod(pair.obj, "fromCharCode", {Number(65.9), Number(65536 + 65)})), "AA");
    EXPECT_EQ(TextOf(CallMethod(pair.obj, "fromCharCode")), "");
}

TEST_F(JSStrings, MethodTable)
{
    ErrorGuard guard;
    // `expected` is the text that Show prints: strings in single quotes, arrays in brackets.
    struct Case {
        const char* text;
        const char* method;
        std::vector<ScriptValue> args;
        const char* expected;
    };
    // In the replacement patterns, the first X of "aXbXc" gives $& = X, $` = a, $' = bXc and $$ =
    // $; the second X stays, as a text search replaces one match. "$1" stays literal because a
    // text search has no groups. substring swaps its bounds when the first is larger, so (2, 0)
    // reads as (0, 2).
    const Case cases[] = {
        {"abc", "charAt", {Number(5)}, "''"},
        {"abc", "charCodeAt", {Number(5)}, "0"},
        {"abcabd", "lastIndexOf", {Text("abd")}, "3"},
        {"abxab", "lastIndexOf", {Text("aby")}, "-1"},
        {"abc", "lastIndexOf", {Text("a"), Number(-1)}, "-1"},
        {"abc", "lastIndexOf", {Text("")}, "3"},
        {"abc", "lastIndexOf", {Text(""), Number(1)}, "1"},
        {"", "lastIndexOf", {Text("")}, "0"},
        {"abc", "indexOf", {Text(""), Number(10)}, "3"},
        {"abc", "indexOf", {Text("cd")}, "-1"},
        {"h\xC3\xA9llo", "indexOf", {Text("l")}, "2"},
        {"abc", "slice", {Number(-2)}, "'bc'"},
        {"abc", "slice", {Number(1), Number(1e10)}, "''"},
        {"abc", "substring", {Number(2), Number(0)}, "'ab'"},
        {"ab", "concat", {Text("c"), Number(1)}, "'abc1'"},
        {"a", "localeCompare", {Text("b")}, "-1"},
        {"  ab \t", "trim", {}, "'ab'"},
        {"\vab", "trim", {}, "'\vab'"},
        {"   ", "trim", {}, "''"},
        {"\xC3\x80\xC3\x89", "toLowerCase", {}, "'\xC3\xA0\xC3\xA9'"},
        {"\xC3\x9F", "toUpperCase", {}, "'\xC3\x9F'"},
        {"aXbXc", "replace", {Text("X"), Text("[$&|$`|$'|$$]")}, "'a[X|a|bXc|$]bXc'"},
        {"abc", "replace", {Text("x"), Text("y")}, "'abc'"},
        {"abc", "replace", {Text("b"), Text("$1")}, "'a$1c'"},
        {"a,b,,c", "split", {Text(",")}, "['a','b','','c']"},
        {"a,b", "split", {Text(","), Number(1)}, "['a']"},
        {"", "split", {Text(",")}, "['']"},
        {"", "split", {Text("")}, "[]"},
        {"ab", "split", {}, "['ab']"},
        {"ab", "split", {Undefined(), Number(0)}, "['ab']"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(On(c.text, c.method, c.args)), c.expected) << c.text << "." << c.method;

    // Clears what the table may have left, so the checks below see only their own exceptions.
    PendingException.value = ScriptValue();
    CallMethod(JS_Prototypes.string, "toString");
    EXPECT_EQ(ThrownMember("message"), "NoMessage");
    On("a", "toLocaleUpperCase");
    EXPECT_EQ(ThrownMember("name"), "ReferenceError");
    EXPECT_EQ(ThrownMember("message"), "unimplemented function");
}

TEST_F(JSStrings, ALongReplacementGrows)
{
    // Longer than the 32,768 bytes a fixed area would hold.
    const std::string long_(40000, 'x');
    // The $' at the end inserts the text after the match, "c", and the untouched rest adds
    // another, hence the two at the end.
    ScriptValue result = On("abc", "replace", {Text("b"), Text((long_ + "$'").c_str())});
    EXPECT_EQ(TextOf(result), "a" + long_ + "cc");
    ReleaseValue(&result);
    ScriptValue pattern = Pattern("b", "g");
    GC_PushRoot(pattern.obj);
    // Two matches insert the long text twice, so the result has to grow more than once past the
    // first size.
    result = On("abcb", "replace", {pattern, Text(long_.c_str())});
    EXPECT_EQ(TextOf(result), "a" + long_ + "c" + long_);
    ReleaseValue(&result);
    GC_PopRoot();
}

TEST_F(JSStrings, RegExpExecReplaceSplit)
{
    ErrorGuard guard;
    ScriptValue optional = Pattern("a(b)?c");
    GC_PushRoot(optional.obj);
    std::vector<ScriptValue> ac = {Text("ac")};
    ScriptValue found = CallMethod(optional.obj, "exec", ac);
    // The group took no part in the match, so its place holds undefined and the array keeps its
    // length.
    EXPECT_EQ(Show(found), "['ac',undefined]");
    std::vector<ScriptValue> abc = {Text("abc")};
    found = CallMethod(optional.obj, "exec", abc);
    EXPECT_EQ(Show(found), "['abc','b']");
    ScriptValue lastIndex;
    JS_Get(optional.obj, &lastIndex, "lastIndex");
    EXPECT_EQ(lastIndex.real, 3);
    // The expression has no g flag, so the search starts at 0 although lastIndex is 3; starting at
    // 3 would leave just "c" and fail.
    EXPECT_EQ(Show(CallMethod(optional.obj, "test", {Text("xabc")})), "true");
    EXPECT_EQ(TextOf(CallMethod(optional.obj, "toString")), "/a(b)?c/");
    GC_PopRoot();

    ScriptValue repeat = Pattern("(a)a*", "g");
    GC_PushRoot(repeat.obj);
    EXPECT_EQ(Show(CallMethod(repeat.obj, "exec", {Text("aaa")})), "['aaa','a']");
    // The first exec moved lastIndex to 3, the end of the text. This one starts there, fails and
    // resets it to 0, which lets the match below find the text again.
    EXPECT_EQ(Show(CallMethod(repeat.obj, "exec", {Text("aaa")})), "null");
    JS_Get(repeat.obj, &lastIndex, "lastIndex");
    EXPECT_EQ(lastIndex.real, 0);
    // With the g flag, match lists whole matches and leaves the groups out.
    EXPECT_EQ(Show(On("aaa", "match", {repeat})), "['aaa']");
    GC_PopRoot();

    struct Case {
        const char* text;
        const char* method;
        const char* source;
        const char* flags;
        std::vector<ScriptValue> rest;
        const char* expected;
    };
    // For a* on "aab" the matches are "aa", the empty one before b and the empty one at the end,
    // giving "--b-". "$11" means group 11 when there are that many groups; with one group it is
    // group 1 followed by a literal 1. split puts captured groups between the pieces, and an empty
    // text gives no pieces if the pattern can match it.
    const Case cases[] = {
        {"aXbXc", "replace", "X", "g", {Text("-")}, "'a-b-c'"},
        {"abc", "replace", "x", "g", {Text("y")}, "'abc'"},
        {"abc", "replace", "b", nullptr, {Text("[$`|$&|$'|$0|$1|$$]")}, "'a[a|b|c|b||$]c'"},
        {"aab", "replace", "a*", "g", {Text("-")}, "'--b-'"},
        {"abcdefghijkl", "replace", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", nullptr, {Text("$11")}, "'kl'"},
        {"ab", "replace", "(a)", nullptr, {Text("$11")}, "'a1b'"},
        {"a1b2c", "split", "\\d", nullptr, {}, "['a','b','c']"},
        {"a12b", "split", "1(2)", nullptr, {}, "['a','2','b']"},
        {"", "split", "x", nullptr, {}, "['']"},
        {"", "split", "x*", nullptr, {}, "[]"},
        {"h\xC3\xA9llo", "search", "l", nullptr, {}, "3"},
        {"abc", "search", "z", nullptr, {}, "-1"},
        {"a1b22", "match", "\\d+", "g", {}, "['1','22']"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptValue> args = {Pattern(c.source, c.flags)};
        // The pattern is an object and needs a root across the call; the values appended after it
        // are texts.
        GC_PushRoot(args[0].obj);
        args.insert(args.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(Show(On(c.text, c.method, args)), c.expected) << c.text << "." << c.method << " /" << c.source;
        GC_PopRoot();
    }

    // 150 matches: the first 100 are replaced.
    std::string many(150, 'a');
    ScriptValue all = Pattern("a", "g");
    GC_PushRoot(all.obj);
    EXPECT_EQ(TextOf(On(many.c_str(), "replace", {all, Text("b")})), std::string(100, 'b') + std::string(50, 'a'));
    GC_PopRoot();

    struct Refusal {
        const char* source;
        const char* flags;
        const char* name;
    };
    for (const Refusal& refusal : {Refusal{"a", "gg", "SyntaxError"}, Refusal{"(", nullptr, "SyntaxError"}}) {
        // Both rounds expect the same error name, so an exception left from the first would hide a
        // second pattern that was accepted.
        PendingException.value = ScriptValue();
        Pattern(refusal.source, refusal.flags);
        EXPECT_EQ(ThrownMember("name"), refusal.name) << refusal.source;
    }
    EXPECT_EQ(ThrownMember("message").empty(), false);
    ScriptValue flagged = Pattern("a", "gim");
    GC_PushRoot(flagged.obj);
    std::vector<ScriptValue> copyArgs = {flagged};
    ScriptValue copy;
    // A RegExp as the only argument is copied with its source and flags; adding a flags argument
    // to it, as below, is an error.
    JS_RegExp_Construct(&copy, nullptr, nullptr, 1, copyArgs.data());
    EXPECT_EQ(TextOf(CallMethod(copy.obj, "toString")), "/a/gim");
    copyArgs.push_back(Text("i"));
    // Reset so that the message read next belongs to this construction.
    PendingException.value = ScriptValue();
    JS_RegExp_Construct(&copy, nullptr, nullptr, 2, copyArgs.data());
    EXPECT_EQ(ThrownMember("message"), "flags is not undefined at RegExp construction");
    GC_PopRoot();
}

TEST_F(JSStrings, ACatastrophicPatternEndsAsNoMatch)
{
    // Nested quantifiers over a text that almost matches backtrack
    // exponentially; the match limit ends the search.
    ScriptValue evil = Pattern("^(a+)+$");
    GC_PushRoot(evil.obj);
    // The final "!" keeps $ from matching after the letters, so the 40 of them would be divided
    // between the two quantifiers in every possible way, about 2 to the power 39.
    std::string text(40, 'a');
    text += "!";
    // Reaching the limit looks like an ordinary failed match to each caller: false, null, -1 and
    // the unchanged text.
    EXPECT_EQ(Show(CallMethod(evil.obj, "test", {Text(text.c_str())})), "false");
    EXPECT_EQ(Show(CallMethod(evil.obj, "exec", {Text(text.c_str())})), "null");
    EXPECT_EQ(Show(On(text.c_str(), "search", {evil})), "-1");
    EXPECT_EQ(TextOf(On(text.c_str(), "replace", {evil, Text("x")})), text);
    GC_PopRoot();
}

}  // namespace
