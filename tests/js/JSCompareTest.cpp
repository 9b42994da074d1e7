// ==, === and the relational comparison, directly and through set's
// object-runtime kinds.
#include "JSTestSupport.h"

#include <cmath>
#include <string>

#include "js/JSCall.h"
#include "js/JSCompare.h"

namespace {

using JSCompare = JSTest;

// The payload goes into i32 and the kind says so, which lets the tables below check that a
// comparison reads each number from the field its kind names and not from real.
ScriptValue Int32(int32_t i)
{
    ScriptValue v;
    v.i32 = i;
    v.kind = KIND_INT32;
    return v;
}

ScriptValue Int64(int64_t i)
{
    ScriptValue v;
    v.i64 = i;
    v.kind = KIND_INT64;
    return v;
}

ScriptValue Null()
{
    ScriptValue v;
    v.kind = KIND_NULL;
    return v;
}

// Takes ownership of both values and releases them, so callers hand in fresh temporaries. The
// status must be 0 and the result a bool, whose truth is kept in real as zero or nonzero.
bool Equals(ScriptValue x, ScriptValue y)
{
    ScriptValue result;
    EXPECT_EQ(JS_AbstractEquals(&result, &x, &y), 0);
    EXPECT_EQ(result.Kind(), KIND_BOOL);
    ReleaseValue(&x);
    ReleaseValue(&y);
    return result.real != 0.0;
}

// Strict comparison answers with a plain bool, without a status or result value to check. The
// truth is saved before the releases because the operands must still be alive while they are
// compared.
bool StrictlyEquals(ScriptValue x, ScriptValue y)
{
    const bool truth = JS_StrictEquals(&x, &y);
    ReleaseValue(&x);
    ReleaseValue(&y);
    return truth;
}

// x < y: 1 true, 0 false, -1 undefined.
int Less(ScriptValue x, ScriptValue y)
{
    ScriptValue result;
    EXPECT_EQ(JS_RelationalCompare(&result, &x, &y, true), 0);
    ReleaseValue(&x);
    ReleaseValue(&y);
    // The kind is tested before real, since an undefined result means the operands have no order.
    // 1 < NaN therefore gives -1, which a test can tell apart from a plain false.
    return result.Kind() == KIND_UNDEFINED ? -1 : result.real != 0.0 ? 1 : 0;
}

TEST_F(JSCompare, AbstractEqualityTable)
{
    EXPECT_TRUE(Equals(Null(), Undefined()));
    EXPECT_FALSE(Equals(Undefined(), Number(0)));
    EXPECT_FALSE(Equals(Null(), Number(0)));
    EXPECT_FALSE(Equals(Null(), Bool(false)));
    EXPECT_TRUE(Equals(Text("1"), Number(1)));
    EXPECT_TRUE(Equals(Text(""), Number(0)));
    EXPECT_TRUE(Equals(Bool(true), Number(1)));
    // Neither side is a number here: true becomes 1 and "1" becomes 1, and only then are they
    // compared.
    EXPECT_TRUE(Equals(Bool(true), Text("1")));
    EXPECT_FALSE(Equals(Number(NAN), Number(NAN)));
    EXPECT_TRUE(Equals(Number(0.0), Number(-0.0)));
    NBObjectBase* a = NewObject();
    // Objects are equal by identity. The next line compares two objects that are both empty and
    // still expects false.
    EXPECT_TRUE(Equals(ObjectValue(a), ObjectValue(a)));
    EXPECT_FALSE(Equals(ObjectValue(a), ObjectValue(NewObject())));
    EXPECT_FALSE(Equals(ObjectValue(a), Null()));
    // int32 and int64 are numbers, themselves included.
    EXPECT_TRUE(Equals(Int32(5), Int32(5)));
    EXPECT_TRUE(Equals(Int64(5), Number(5)));
    EXPECT_TRUE(Equals(Int32(7), Text("7")));
    EXPECT_FALSE(Equals(Int32(7), Int64(8)));
}

// valueOf of the built-in function shape answering the number in "v".
void ValueOfMember(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    JS_GetProperty(self, result, "v");
}

TEST_F(JSCompare, ObjectsCompareThroughTheirPrimitive)
{
    NBObjectBase* object = NewObject();
    ScriptValue method;
    // The call fills the value and also returns the function object, so the native routine can be
    // set in the same statement.
    JS_NewFunctionObject(&method)->m_nativeRoutine = ValueOfMember;
    // Flags 6 keep valueOf out of enumeration, while the 7 given to "v" below leaves it listed.
    object->AddMemberValue("valueOf", &method, 6);
    ScriptValue three = Number(3);
    object->AddMemberValue("v", &three, 7);
    EXPECT_TRUE(Equals(ObjectValue(object), Number(3)));
    // Two conversions are needed: valueOf turns the object into 3, then the text "3" becomes the
    // number 3.
    EXPECT_TRUE(Equals(Text("3"), ObjectValue(object)));
    EXPECT_EQ(Less(ObjectValue(object), Number(4)), 1);
}

TEST_F(JSCompare, StrictEqualityTable)
{
    // Unlike ECMAScript's ===, a bool and a number count as one type here, so true and 1 are
    // strictly equal. A string and a number stay different even when their values match.
    EXPECT_TRUE(StrictlyEquals(Bool(true), Number(1)));
    EXPECT_TRUE(StrictlyEquals(Number(0), Bool(false)));
    EXPECT_FALSE(StrictlyEquals(Number(1), Text("1")));
    EXPECT_FALSE(StrictlyEquals(Number(NAN), Number(NAN)));
    EXPECT_TRUE(StrictlyEquals(Number(0.0), Number(-0.0)));
    EXPECT_TRUE(StrictlyEquals(Int32(2), Number(2)));
    EXPECT_TRUE(StrictlyEquals(Int64(2), Int32(2)));
    EXPECT_TRUE(StrictlyEquals(Text("ab"), Text("ab")));
    EXPECT_FALSE(StrictlyEquals(Null(), Undefined()));
}

TEST_F(JSCompare, RelationalTable)
{
    EXPECT_EQ(Less(Text("a"), Text("b")), 1);
    EXPECT_EQ(Less(Text("ab"), Text("a")), 0);
    EXPECT_EQ(Less(Text("a"), Text("ab")), 1);
    // Two strings compare as text, so "10" comes before "9" because '1' sorts before '9'. With a
    // number on one side, as in the next line, both compare as numbers and 10 < 9 is false.
    EXPECT_EQ(Less(Text("10"), Text("9")), 1);
    EXPECT_EQ(Less(Number(10), Text("9")), 0);
    EXPECT_EQ(Less(Number(1), Number(NAN)), -1);
    EXPECT_EQ(Less(Number(-INFINITY), Number(0)), 1);
    EXPECT_EQ(Less(Number(0.0), Number(-0.0)), 0);
    // The first UTF-8 bytes, C3 and E2, already order the two strings the same way as their code
    // points.
    EXPECT_EQ(Less(Text("\xC3\xA9"), Text("\xE2\x82\xAC")), 1);  // U+00E9 < U+20AC
    EXPECT_EQ(Less(Int32(-2), Int64(1)), 1);
}

// An object whose valueOf and toString give objects.
void ReturnsSelf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    result->obj = self;
    result->kind = KIND_OBJECT;
}

TEST_F(JSCompare, SetKindsCompareThroughTheRuntime)
{
    NBObjectBase* stubborn = NewObject();
    ScriptValue method;
    JS_NewFunctionObject(&method)->m_nativeRoutine = ReturnsSelf;
    stubborn->AddMemberValue("valueOf", &method, 6);
    // Both methods must give an object: conversion to a primitive tries the second one when the
    // first fails to give a primitive, so a usable toString would let the comparison succeed.
    stubborn->AddMemberValue("toString", &method, 6);
    NBObjectBase* holder = NewObject();
    ScriptValue one = Number(1);
    holder->AddMemberValue("here", &one, 7);

    // Each entry compares its two arguments with one kind and returns the bool.
    struct {
        // The operand spliced into set.v.v. Kinds 12 to 15 give what ==, !=, === and !== would:
        // null equals undefined, so 13 is false, and a string never strictly equals a number, so
        // 15 is true. NaN or undefined makes <= and >= false as well, so these can't be computed
        // by just negating the opposite comparison.
        const char* kind;
        ScriptValue left;
        ScriptValue right;
        bool expected;
    } cases[] = {
        {"7", Number(1), Number(2), true},      // <
        {"8", Number(1), Number(2), false},     // >
        {"9", Number(2), Number(2), true},      // <=
        {"10", Number(1), Number(NAN), false},  // >= with NaN
        {"9", Undefined(), Number(1), false},   // <= with undefined
        {"11", Text("here"), ObjectValue(holder), true},
        {"11", Text("gone"), ObjectValue(holder), false},
        {"12", Text("1"), Number(1), true},
        {"13", Null(), Undefined(), false},
        {"14", Bool(true), Number(1), true},
        {"15", Text("1"), Number(1), true},
    };
    std::string source;
    int index = 0;
    // Entries are named by table position, e0 onwards. The last check of this test calls e5, the
    // first kind 11 case, so inserting or moving rows before it changes what that check runs.
    for (const auto& c : cases)
        source += ".entry e" + std::to_string(index++) + " args=2\n push.v arg.#0\n push.v arg.#1\n set.v.v " + c.kind +
                  "\n ret.b\n";
    source += ".entry relational args=2\n push.v arg.#0\n push.v arg.#1\n set.v.v 7\n ret.b\n";
    Load(source.c_str());
    // The arguments move into the run, which releases them.
    auto call = [this](const std::string& entry, ScriptValue a, ScriptValue b) {
        std::vector<ScriptValue> arguments;
        arguments.push_back(a);
        arguments.push_back(b);
        ReleaseValue(&a);
        ReleaseValue(&b);
        return Run(entry.c_str(), std::move(arguments));
    };
    // Restarted so that the names built in this loop match the entries generated above in the same
    // order.
    index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        ScriptValue result = call("e" + std::to_string(index++), c.left, c.right);
        EXPECT_EQ(result.Kind(), KIND_BOOL);
        EXPECT_EQ(result.real != 0.0, c.expected);
    }
    // Each call worked on copies, so the table still holds its own values and gives them up only
    // after the last run that reads them.
    for (auto& c : cases) {
        ReleaseValue(&c.left);
        ReleaseValue(&c.right);
    }

    ErrorGuard guard;
    call("relational", ObjectValue(stubborn), Number(1));
    EXPECT_EQ(ThrownMember("message"), "Comparison failed to convert left argument to primitive value.");
    call("relational", Number(1), ObjectValue(stubborn));
    EXPECT_EQ(ThrownMember("message"), "Comparison failed to convert left argument to primitive value.");
    call("e5", Text("x"), Number(1));
    EXPECT_EQ(ThrownMember("message"), "right-hand side of in operator must be an object");
}

}  // namespace
