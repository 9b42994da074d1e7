// The readers, result setters and count checks every group of built-ins
// shares: what they give at the edges (a missing text, a real past the float
// range, too few arguments) and that a setter releases what the slot held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ErrorTestSupport.h"
#include "InsideBuiltinTest.h"
#include "ValueTestHelpers.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

class BuiltinApiTest : public InsideBuiltinTest {};

TEST_F(BuiltinApiTest, RealAsFloatNarrowsAndRoundsPastTheRangeToInfinity)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    const struct {
        const char* name;
        double real;
        float expected;
    } cases[] = {
        {"plain", 0.1, 0.1f},
        {"largest float", static_cast<double>(largest), largest},
        {"just past the largest rounds back to it", 0x1.fffffefp127, largest},
        {"the half-way point rounds up", 0x1.ffffffp127, inf},
        {"far past", 1e300, inf},
        {"far past, negative", -1e300, -inf},
        {"infinity", HUGE_VAL, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue value = NumberValue(c.real);
        EXPECT_EQ(GetArgRealAsFloat(&value, 0), c.expected);
    }
    ScriptValue nan = NumberValue(NAN);
    EXPECT_TRUE(std::isnan(GetArgRealAsFloat(&nan, 0)));
}

TEST_F(BuiltinApiTest, RealAsFloatComplainsAsTheRealGetter)
{
    ErrorGuard errors;
    ScriptValue args[1] = {KindValue(KIND_UNDEFINED, 0)};
    EXPECT_EQ(GetArgRealAsFloat(args, 0), 0.0f);
    EXPECT_EQ(errors.Take(), "abs argument 1 incorrect type (undefined) expecting a Number (NBGR)");
}

TEST_F(BuiltinApiTest, TextWordFlagAndFloatReaders)
{
    ScriptValue args[4] = {KindValue(KIND_STRING, 0), NumberValue(-1), NumberValue(0.9), NumberValue(1.5)};
    // A string value without a record has no text: the reader gives "".
    EXPECT_STREQ(GetArgText(args, 0), "");
    EXPECT_EQ(GetArgWord(args, 1), 0xFFFFFFFFu);
    EXPECT_FALSE(GetArgFlag(args, 2));
    EXPECT_TRUE(GetArgFlag(args, 3));

    float out[3] = {7, 7, 7};
    // Short of the count: nothing read, nothing written.
    EXPECT_FALSE(GetArgFloats(3, args, 1, 3, out));
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_TRUE(GetArgFloats(4, args, 1, 3, out));
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.9f);
    EXPECT_EQ(out[2], 1.5f);
}

TEST_F(BuiltinApiTest, ArgumentsLeftOutAreNeverRead)
{
    // One argument passed: reading index 1 would run past the array, which
    // the address checker reports.
    ScriptValue args[1] = {NumberValue(5)};
    EXPECT_EQ(GetArgInt32Or(1, args, 0, -1), 5);
    EXPECT_EQ(GetArgInt32Or(1, args, 1, -1), -1);
    EXPECT_TRUE(GetArgBoolOr(1, args, 0, false));
    EXPECT_TRUE(GetArgBoolOr(1, args, 1, true));
    float out[2] = {};
    EXPECT_FALSE(GetArgFloats(1, args, 0, 2, out));
}

TEST_F(BuiltinApiTest, CountChecksReportOnlyAWrongCount)
{
    ErrorGuard errors;
    const struct {
        const char* name;
        bool (*check)(int, int);
        int argCount;
        int needed;
        bool passes;
    } cases[] = {
        {"enough: more", BuiltinApi_ArgsEnough, 3, 2, true},
        {"enough: as many", BuiltinApi_ArgsEnough, 2, 2, true},
        {"enough: fewer", BuiltinApi_ArgsEnough, 1, 2, false},
        {"exactly: as many", BuiltinApi_ArgsExactly, 2, 2, true},
        {"exactly: more", BuiltinApi_ArgsExactly, 3, 2, false},
        {"exactly: fewer", BuiltinApi_ArgsExactly, 0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(c.argCount, c.needed), c.passes);
        EXPECT_EQ(errors.Take(), c.passes ? "" : "Illegal argument count");
    }
}

TEST_F(BuiltinApiTest, SettersReleaseTheHeldValueAndLeaveOnePlainValue)
{
    int marker = 0;
    const struct {
        const char* name;
        void (*set)(ScriptValue*, int*);
        uint32_t kind;
        uint64_t bits;
    } cases[] = {
        {"truth", [](ScriptValue* r, int*) { Result_SetTruth(r, true); }, KIND_NUMBER, 0x3FF0000000000000},
        {"unsigned word", [](ScriptValue* r, int*) { Result_SetUnsigned(r, 0xFFFFFFFFu); }, KIND_NUMBER,
         0x41EFFFFFFFE00000},
        {"float", [](ScriptValue* r, int*) { Result_SetFloat(r, 0.5f); }, KIND_NUMBER, 0x3FE0000000000000},
        {"int32 clears the high half", [](ScriptValue* r, int*) { Result_SetInt32(r, -1); }, KIND_INT32, 0xFFFFFFFF},
        {"int64", [](ScriptValue* r, int*) { Result_SetInt64(r, -2); }, KIND_INT64, 0xFFFFFFFFFFFFFFFE},
        {"handle", [](ScriptValue* r, int*) { Result_SetHandle(r, 42); }, KIND_PTR, 42},
        {"pointer", [](ScriptValue* r, int* p) { Result_SetPtr(r, p); }, KIND_PTR,
         reinterpret_cast<uintptr_t>(&marker)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue result;
        // A held string the setter must release (the leak checker sees it
        // otherwise); a stale high half the int32 setter must clear.
        MakeStringValue(&result, "held");
        c.set(&result, &marker);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.flags, 0u);
        EXPECT_EQ(result.bits, c.bits);
    }
}

}  // namespace
