// Numeric text readers, the value conversions over every kind, and the
// built-in argument getters with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ErrorTestSupport.h"
#include "InsideBuiltinTest.h"
#include "ValueTestHelpers.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScratchStrings.h"
#include "vm/VMInterpreter.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// Each row goes through ValueToInt32 and must match both in the number and in the report. Kinds
// that can't convert still return 0, so the message is what tells a refused array from a text that
// reads as 0.
TEST(ValueConvert, ValueToInt32)
{
    // Holds the text of a reported error until Take fetches it. Take also has to clear it: the row
    // after the ".5" text expects no message, and a leftover one would fail it.
    ErrorGuard errors;
    // Fractions are cut toward zero, so 2147483647.5 still fits and gives INT32_MAX. A number
    // outside the range gives INT32_MIN rather than its low bits: 4294967297.0 doesn't become 1.
    // Texts behave differently, since 99999999999 stops at INT32_MAX. An int64 or ptr keeps its
    // low 32 bits, so 0x100000005 gives 5.
    const struct {
        const char* name;
        ScriptValue value;
        const char* text;  // a string value with this text, when not null
        int32_t expected;
        const char* message;  // null: no report
    } cases[] = {
        {"2.9", NumberValue(2.9), nullptr, 2, nullptr},
        {"-2.9", NumberValue(-2.9), nullptr, -2, nullptr},
        {"2^32+1", NumberValue(4294967297.0), nullptr, INT32_MIN, nullptr},
        {"-2^31", NumberValue(-2147483648.0), nullptr, INT32_MIN, nullptr},
        {"2^31-0.5", NumberValue(2147483647.5), nullptr, INT32_MAX, nullptr},
        {"NaN", NumberValue(std::nan("")), nullptr, INT32_MIN, nullptr},
        {"bool true", KindValue(KIND_BOOL, 0x3FF0000000000000ull), nullptr, 1, nullptr},
        {"text 42", {}, "42", 42, nullptr},
        {"text -7x", {}, "-7x", -7, nullptr},
        {"text +5", {}, "+5", 5, nullptr},
        {"text too large", {}, "99999999999", INT32_MAX, nullptr},
        {"text 1.9", {}, "1.9", 1, nullptr},
        {"text abc", {}, "abc", 0, "unable to convert string \"abc\" to integer"},
        {"text .5", {}, ".5", 0, "unable to convert string \".5\" to integer"},
        {"string without record", KindValue(KIND_STRING, 0), nullptr, 0, nullptr},
        {"int32", KindValue(KIND_INT32, static_cast<uint32_t>(-12)), nullptr, -12, nullptr},
        {"int64", KindValue(KIND_INT64, 0x100000005ull), nullptr, 5, nullptr},
        {"ptr", KindValue(KIND_PTR, 0x1234567890ull), nullptr, 0x34567890, nullptr},
        {"array", KindValue(KIND_ARRAY, 0), nullptr, 0, "I32 argument is array"},
        {"undefined", KindValue(KIND_UNDEFINED, 0), nullptr, 0, "I32 argument is undefined"},
        {"unset", KindValue(KIND_UNSET, 0), nullptr, 0, "I32 argument is unset"},
        {"object", KindValue(KIND_OBJECT, 0), nullptr, 0, "I32 argument incorrect type 6"},
        {"null", KindValue(KIND_NULL, 0), nullptr, 0, "I32 argument incorrect type 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is const, while MakeStringValue and ReleaseValue need a value they can change,
        // so the work is done on a copy.
        ScriptValue value = c.value;
        if (c.text != nullptr)
            MakeStringValue(&value, c.text);
        EXPECT_EQ(ValueToInt32(&value), c.expected);
        // A row without a message expects the empty text, so an unexpected report fails the row as
        // well.
        EXPECT_EQ(errors.Take(), c.message != nullptr ? c.message : "");
        // Gives back the string made for this row. It has to come after the last use of value.
        ReleaseValue(&value);
    }
}

}  // namespace

namespace {

// A string value with the text (null: a string without record).
ScriptValue TextValue(const char* text)
{
    // With no text the value stays as it is here: string kind with zero bits, the same form the
    // tables use for a string without a record.
    ScriptValue v = KindValue(KIND_STRING, 0);
    if (text != nullptr)
        MakeStringValue(&v, text);
    // The caller takes over the string and has to pass the value to ReleaseValue when done.
    return v;
}

// The three readers accept a matching start and ignore the rest, but differ in what start they
// accept. "-2.5e1x" is -25 as a real and -2 as an integer, because the integer reader stops at the
// point. ".5" is a real but no integer, and "-.5" is refused by all three.
TEST(NumericText, ReadersTakeOnlyTheirKindOfStart)
{
    ErrorGuard errors;
    // The truth column follows the size of the number and not merely whether it is nonzero: 0.5
    // and -25 are false, 0.6 and 12 are true. The words true and false count in either case, but
    // "truth" fails. Integers too large for 64 bits stop at INT64_MAX or INT64_MIN without
    // counting as failed.
    const struct {
        const char* text;
        double real;  // ParseReal
        bool realFailed;
        int64_t integer;  // ParseInt64
        bool integerFailed;
        bool truth;  // ParseBool
        bool truthFailed;
    } cases[] = {
        {"12abc", 12, false, 12, false, true, false},
        {"-2.5e1x", -25, false, -2, false, false, false},
        {".5", 0.5, false, 0, true, false, false},
        {"0.6", 0.6, false, 0, false, true, false},
        {"0x1f", 0, false, 0, false, false, false},
        {"3000000000", 3e9, false, 3000000000, false, true, false},
        {"99999999999999999999", 1e20, false, INT64_MAX, false, true, false},
        {"-99999999999999999999", -1e20, false, INT64_MIN, false, false, false},
        {"TRUE", 0, true, 0, true, true, false},
        {"False", 0, true, 0, true, false, false},
        {"truth", 0, true, 0, true, false, true},
        {" 5", 0, true, 0, true, false, true},
        {"", 0, true, 0, true, false, true},
        {"-.5", 0, true, 0, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One flag serves all three calls and isn't reset between them, so a reader must also
        // write false on success. In the "TRUE" row ParseInt64 leaves it true, and ParseBool has
        // to clear it.
        bool failed = false;
        EXPECT_EQ(ParseReal(c.text, false, &failed), c.real);
        EXPECT_EQ(failed, c.realFailed);
        EXPECT_EQ(ParseInt64(c.text, false, &failed), c.integer);
        EXPECT_EQ(failed, c.integerFailed);
        EXPECT_EQ(ParseBool(c.text, false, &failed), c.truth);
        EXPECT_EQ(failed, c.truthFailed);
        // Checked in rows that fail too: with false as the second argument a failure shows only in
        // the flag.
        EXPECT_FALSE(errors.Occurred()) << "nothing is reported without the flag";
    }
    // Starts as true so that the check below proves ParseReal cleared it for a null text, and
    // didn't just leave it alone.
    bool failed = true;
    EXPECT_EQ(ParseReal(nullptr, true, &failed), 0.0);
    EXPECT_FALSE(failed) << "a missing text reads as 0";
    // With true as the second argument the failure is also reported. Each reader names its own
    // target type in the message: float, int64 or bool.
    ParseReal("x", true, &failed);
    EXPECT_EQ(errors.Take(), "unable to convert string \"x\" to float");
    ParseInt64("x", true, &failed);
    EXPECT_EQ(errors.Take(), "unable to convert string \"x\" to int64");
    ParseBool("no", true, &failed);
    EXPECT_EQ(errors.Take(), "unable to convert string \"no\" to bool");
}

// Takes one value through ValueToReal, ValueToInt64 and ValueToBool in turn. The same value may be
// fine for one and refused by another, so each has its own result and message column.
TEST(ValueConvert, RealInt64AndBoolOverEveryKind)
{
    ErrorGuard errors;
    // The expected wording isn't uniform and is compared exactly: for an array the integer message
    // starts with INT64, for undefined, unset and object with I64. Undefined is false without a
    // report, though the other two conversions report it. A ptr gives only its low 32 bits as a
    // number, 0x34567890 from 0x1234567890, and is refused as a bool.
    const struct {
        const char* name;
        ScriptValue value;
        const char* text;
        double real;
        const char* realMessage;
        int64_t integer;
        const char* integerMessage;
        bool truth;
        const char* truthMessage;
    } cases[] = {
        {"number 2.7", NumberValue(2.7), nullptr, 2.7, nullptr, 2, nullptr, true, nullptr},
        {"number 0.4", NumberValue(0.4), nullptr, 0.4, nullptr, 0, nullptr, false, nullptr},
        {"number 1e19", NumberValue(1e19), nullptr, 1e19, nullptr, INT64_MIN, nullptr, true, nullptr},
        {"bool true", KindValue(KIND_BOOL, 0x3FF0000000000000ull), nullptr, 1, nullptr, 1, nullptr, true, nullptr},
        {"text -12", {}, "-12", -12, nullptr, -12, nullptr, false, nullptr},
        {"text .5", {}, ".5", 0.5, nullptr, 0, "unable to convert string \".5\" to int64", false, nullptr},
        {"text 0.6", {}, "0.6", 0.6, nullptr, 0, nullptr, true, nullptr},
        {"text TRUE",
         {},
         "TRUE",
         0,
         "unable to convert string \"TRUE\" to number",
         0,
         "unable to convert string \"TRUE\" to int64",
         true,
         nullptr},
        {"text no",
         {},
         "no",
         0,
         "unable to convert string \"no\" to number",
         0,
         "unable to convert string \"no\" to int64",
         false,
         "unable to convert string \"no\" to bool"},
        {"text 5000000000", {}, "5000000000", 5e9, nullptr, 5000000000, nullptr, true, nullptr},
        {"string without record", KindValue(KIND_STRING, 0), nullptr, 0, nullptr, 0, nullptr, false, nullptr},
        {"int32 -3", KindValue(KIND_INT32, static_cast<uint32_t>(-3)), nullptr, -3, nullptr, -3, nullptr, false,
         nullptr},
        {"int64 2^40", KindValue(KIND_INT64, 1ull << 40), nullptr, 1099511627776.0, nullptr, 1ll << 40, nullptr, true,
         nullptr},
        {"ptr", KindValue(KIND_PTR, 0x1234567890ull), nullptr, 0x34567890, nullptr, 0x34567890, nullptr, false,
         "bool argument is ptr"},
        {"array", KindValue(KIND_ARRAY, 0), nullptr, 0, "REAL argument is array", 0, "INT64 argument is array", false,
         "bool argument is array"},
        {"undefined", KindValue(KIND_UNDEFINED, 0), nullptr, 0, "REAL argument is undefined", 0,
         "I64 argument is undefined", false, nullptr},
        {"unset", KindValue(KIND_UNSET, 0), nullptr, 0, "REAL argument is unset", 0, "I64 argument is unset", false,
         "bool argument is unset"},
        {"object", KindValue(KIND_OBJECT, 0), nullptr, 0, "REAL argument incorrect type 6", 0,
         "I64 argument incorrect type 6", false, "bool argument incorrect type 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue value = c.value;
        // Text rows start from an empty value and get their string here; the other rows are used
        // just as the table built them.
        if (c.text != nullptr)
            MakeStringValue(&value, c.text);
        EXPECT_EQ(ValueToReal(&value), c.real);
        // Taken after each conversion, before the next one runs, so that a report is matched to
        // the call that made it.
        EXPECT_EQ(errors.Take(), c.realMessage != nullptr ? c.realMessage : "");
        EXPECT_EQ(ValueToInt64(&value), c.integer);
        EXPECT_EQ(errors.Take(), c.integerMessage != nullptr ? c.integerMessage : "");
        // The cut lies between 0.4, which is false, and 0.6, which is true. Negative numbers such
        // as -12 are false as well.
        EXPECT_EQ(ValueToBool(&value), c.truth);
        EXPECT_EQ(errors.Take(), c.truthMessage != nullptr ? c.truthMessage : "");
        ReleaseValue(&value);
    }
}

// ValueToPtr either passes a pointer through or makes a handle number from a text or number. Other
// kinds give null and a report.
TEST(ValueConvert, PtrGivesPointersAndHandleNumbers)
{
    ErrorGuard errors;
    // The text is read as hexadecimal without a prefix, so "ff" becomes 0xff.
    ScriptValue text = TextValue("ff");
    EXPECT_EQ(ValueToPtr(&text), reinterpret_cast<void*>(0xff));
    ReleaseValue(&text);
    // -1.0 becomes the 32-bit pattern 0xFFFFFFFF and is then widened with zeros. Widening it with
    // its sign would set the upper half of a 64-bit pointer too.
    ScriptValue number = NumberValue(-1.0);
    EXPECT_EQ(ValueToPtr(&number), reinterpret_cast<void*>(uintptr_t{0xFFFFFFFF})) << "32 bits, never sign-extended";
    int marker = 0;
    // A real address has to come back whole. ValueToInt64 and ValueToReal keep only the low 32
    // bits of the same kind.
    ScriptValue pointer = KindValue(KIND_PTR, reinterpret_cast<uintptr_t>(&marker));
    EXPECT_EQ(ValueToPtr(&pointer), &marker);
    const struct {
        ScriptValue value;
        const char* message;
    } refused[] = {
        {KindValue(KIND_UNDEFINED, 0), "PTR argument is undefined"},
        {KindValue(KIND_ARRAY, 0), "PTR argument is array"},
        {KindValue(KIND_UNSET, 0), "PTR argument is unset"},
        {KindValue(KIND_NULL, 0), "PTR argument incorrect type 12"},
    };
    for (const auto& c : refused) {
        // The message is streamed as the row's label, since this table has no name column.
        EXPECT_EQ(ValueToPtr(&c.value), nullptr) << c.message;
        EXPECT_EQ(errors.Take(), c.message);
    }
}

// A built-in record for the getters' messages.
class GetterTest : public InsideBuiltinTest {};

// Runs every row through the five numeric getters. These follow other rules than the value
// conversions above: 4294967297.0 gives 1 from GetArgInt32 but INT32_MIN from ValueToInt32.
TEST_F(GetterTest, NumbersFromEveryKind)
{
    ErrorGuard errors;
    // The 32-bit results equal the low half of the int64 result: -2.7 is cut to -2, which is
    // 0xFFFFFFFE unsigned, and INT64_MIN from the NaN row leaves 0. Texts are accepted by how they
    // start: "12" reads as 12 and "5abc" gets through as NaN, while "-12" and ".5" are type
    // errors.
    const struct {
        const char* name;
        ScriptValue value;
        const char* text;
        double real;
        int32_t int32;
        uint32_t uint32;
        int64_t int64;
        bool typeError;  // every numeric getter reports it
    } cases[] = {
        {"4294967297.0", NumberValue(4294967297.0), nullptr, 4294967297.0, 1, 1, 4294967297, false},
        {"-2.7", NumberValue(-2.7), nullptr, -2.7, -2, 0xFFFFFFFE, -2, false},
        {"-1.0", NumberValue(-1.0), nullptr, -1, -1, 0xFFFFFFFF, -1, false},
        {"3.9", NumberValue(3.9), nullptr, 3.9, 3, 3, 3, false},
        {"text 12", {}, "12", 12, 12, 12, 12, false},
        {"text 5abc reads whole through the object runtime", {}, "5abc", NAN, 0, 0, INT64_MIN, false},
        {"text -12", {}, "-12", 0, 0, 0, 0, true},
        {"text .5", {}, ".5", 0, 0, 0, 0, true},
        {"int64 2^32 + 7", KindValue(KIND_INT64, (1ull << 32) + 7), nullptr, 4294967303.0, 7, 7, (1ll << 32) + 7,
         false},
        {"int32 -5", KindValue(KIND_INT32, static_cast<uint32_t>(-5)), nullptr, -5, -5, 0xFFFFFFFB, -5, false},
        {"undefined", KindValue(KIND_UNDEFINED, 0), nullptr, 0, 0, 0, 0, true},
        {"ptr", KindValue(KIND_PTR, 0x10), nullptr, 0, 0, 0, 0, true},
        {"array", KindValue(KIND_ARRAY, 0), nullptr, 0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue value = c.value;
        if (c.text != nullptr)
            MakeStringValue(&value, c.text);
        // The kind's name is part of the expected message, so it is read from the finished value
        // once for all five checks.
        const std::string kind = ValueKindName(&value);
        // Builds the report expected from one getter, or an empty text when the row has no type
        // error. Only the suffix changes between getters, and GetArgInt64 adds none.
        auto message = [&](const char* suffix) {
            return c.typeError ? "abs argument 1 incorrect type (" + kind + ") expecting a Number" + suffix
                               : std::string();
        };
        const double real = GetArgReal(&value, 0);
        // NaN is not equal to itself, so EXPECT_EQ would fail the "5abc" row even with the right
        // result.
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(real));
        else
            EXPECT_EQ(real, c.real);
        EXPECT_EQ(errors.Take(), message(" (NBGR)"));
        EXPECT_EQ(GetArgInt32(&value, 0), c.int32);
        EXPECT_EQ(errors.Take(), message(" (NBGI32)"));
        EXPECT_EQ(GetArgUInt32(&value, 0), c.uint32);
        EXPECT_EQ(errors.Take(), message(" (NBGU32)"));
        EXPECT_EQ(GetArgInt64(&value, 0), c.int64);
        EXPECT_EQ(errors.Take(), message(""));
        // Only the report is checked here; the float itself is not compared.
        GetArgFloat(&value, 0);
        EXPECT_EQ(errors.Take(), message(" (NBGF)"));
        ReleaseValue(&value);
    }
}

// The getter takes a zero-based index but its message counts from one, so index 1 is reported as
// argument 2.
TEST_F(GetterTest, MessagesNameTheBuiltinTheArgumentAndTheKind)
{
    ErrorGuard errors;
    // The first argument is a valid number, so a getter that looked at the wrong slot would report
    // nothing and fail the test.
    ScriptValue args[2] = {NumberValue(1), KindValue(KIND_ARRAY, 0)};
    EXPECT_EQ(GetArgReal(args, 1), 0.0);
    EXPECT_EQ(errors.Take(), "abs argument 2 incorrect type (array) expecting a Number (NBGR)");
}

// Checks three getters that accept different kinds: a ptr is fine for GetArgPtrOrInt but refused
// by GetArgBool and GetArgString, while a bool is refused only by GetArgPtrOrInt.
TEST_F(GetterTest, BoolPtrOrIntAndString)
{
    ErrorGuard errors;
    // A refused pointer gives -1, and so does a valid int64 of -1; only the message tells them
    // apart. As strings, whole numbers have no decimals and fractions get two, so 3 is "3" and 0.6
    // is "0.60", while the bool 0.25 reads "1". The text "true" is a type error for GetArgBool,
    // although ValueToBool accepts it.
    const struct {
        const char* name;
        ScriptValue value;
        const char* text;
        bool truth;
        const char* truthMessage;
        intptr_t pointer;
        const char* pointerMessage;
        const char* string;
        const char* stringMessage;
    } cases[] = {
        {"number 0.6", NumberValue(0.6), nullptr, true, nullptr, 0, nullptr, "0.60", nullptr},
        {"number 3", NumberValue(3), nullptr, true, nullptr, 3, nullptr, "3", nullptr},
        {"number 2.5", NumberValue(2.5), nullptr, true, nullptr, 2, nullptr, "2.50", nullptr},
        {"bool 0.25", KindValue(KIND_BOOL, 0x3FD0000000000000ull), nullptr, true, nullptr, -1,
         "abs argument 1 incorrect type (bool) expecting a Number or Pointer", "1", nullptr},
        {"text true",
         {},
         "true",
         false,
         "abs argument 1 incorrect type (string) expecting a Number (NBGB)",
         -1,
         "abs argument 1 incorrect type (string) expecting a Number or Pointer",
         "true",
         nullptr},
        {"int64 -1", KindValue(KIND_INT64, ~0ull), nullptr, false, nullptr, -1, nullptr, "-1", nullptr},
        {"undefined", KindValue(KIND_UNDEFINED, 0), nullptr, false, nullptr, -1,
         "abs argument 1 incorrect type (undefined) expecting a Number or Pointer", nullptr,
         "abs argument 1 incorrect type (undefined) expecting a String (NBGS)"},
        {"ptr", KindValue(KIND_PTR, 0x40), nullptr, false,
         "abs argument 1 incorrect type (ptr) expecting a Number (NBGB)", 0x40, nullptr, nullptr,
         "abs argument 1 incorrect type (ptr) expecting a String (NBGS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue value = c.value;
        if (c.text != nullptr)
            MakeStringValue(&value, c.text);
        EXPECT_EQ(GetArgBool(&value, 0), c.truth);
        EXPECT_EQ(errors.Take(), c.truthMessage != nullptr ? c.truthMessage : "");
        EXPECT_EQ(GetArgPtrOrInt(&value, 0), c.pointer);
        EXPECT_EQ(errors.Take(), c.pointerMessage != nullptr ? c.pointerMessage : "");
        const char* text = GetArgString(&value, 0);
        // A refused kind must give a null pointer, not an empty text.
        if (c.string != nullptr)
            EXPECT_STREQ(text, c.string);
        else
            EXPECT_EQ(text, nullptr);
        EXPECT_EQ(errors.Take(), c.stringMessage != nullptr ? c.stringMessage : "");
        ReleaseValue(&value);
    }
}

// An object whose valueOf gives 42 and whose toString gives "obj".
void ValueOfRoutine(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    // Whatever the result slot held is given back first, because the plain assignment below would
    // overwrite it without releasing it.
    ReleaseValue(result);
    *result = NumberValue(42);
}

void ToStringRoutine(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    SetStringValue(result, "obj");
}

// The getters turn an object into a number or text by calling its own members, whereas ValueToReal
// refuses the same object.
TEST_F(GetterTest, ObjectsConvertThroughTheObjectRuntime)
{
    ErrorGuard errors;
    NBObjectBase* object = NBObjectBase::Alloc(0, KIND_UNSET, false);
    auto* valueOf = new CScriptRef(0, KIND_UNSET);
    // The member is backed by a C++ function, so the test needs no compiled script code to answer
    // the call.
    valueOf->m_nativeRoutine = ValueOfRoutine;
    auto* toString = new CScriptRef(0, KIND_UNSET);
    toString->m_nativeRoutine = ToStringRoutine;
    // The names matter, since the runtime finds the members by them: the number getters end in
    // valueOf and get 42, the string getter ends in toString and gets "obj".
    object->AddMemberObject("valueOf", valueOf, 0);
    object->AddMemberObject("toString", toString, 0);
    ScriptValue value = KindValue(KIND_OBJECT, reinterpret_cast<uintptr_t>(object));
    EXPECT_EQ(GetArgReal(&value, 0), 42.0);
    EXPECT_EQ(GetArgInt32(&value, 0), 42);
    EXPECT_STREQ(GetArgString(&value, 0), "obj");
    EXPECT_FALSE(errors.Occurred());
    // The returned number is ignored; the point is the report, which the getters did not make for
    // this object.
    ValueToReal(&value);
    EXPECT_EQ(errors.Take(), "REAL argument incorrect type 6") << "the value conversions reject objects";
    // The value only carries the object's address and is not released here. The two members and
    // the object are freed one by one instead, and the free list is released after them.
    NBObjectBase::Free(valueOf, false);
    NBObjectBase::Free(toString, false);
    NBObjectBase::Free(object, false);
    NBObjectBase::ReleaseFreeList();
}

}  // namespace
