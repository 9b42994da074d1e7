// The Math object and Number objects.
#include "JSTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "js/JSConvert.h"
#include "js/JSMath.h"
#include "js/JSStartup.h"
#include "vm/GC.h"

namespace {

// Checks the results scripts see from the Math functions and from Number values and objects, down
// to exact texts and error messages. The fixture sets up the global objects before each test, so
// its helpers can look them up by name. One helper calls a Math function and hands back the raw
// number; the other wraps a number in an object and hands back the text a method makes of it. The
// table tests run their rows through these helpers, while the last test calls the constructor's
// two native entry points directly.
class JSMathNumber : public JSTest {
protected:
    void SetUp() override
    {
        JSTest::SetUp();
        JS_InitGlobalObjects();
    }

    // Looks Math up afresh on each call and passes the arguments on. A result of another kind is
    // reported under the function's name, because real is only meaningful for KIND_NUMBER.
    static double Math(const char* name, std::vector<ScriptValue> args)
    {
        ScriptValue math = Global("Math");
        ScriptValue result = CallMethod(math.obj, name, std::move(args));
        EXPECT_EQ(result.Kind(), KIND_NUMBER) << name;
        return result.real;
    }

    // The method's text on a Number object holding the number.
    static std::string Format(double number, const char* method, std::vector<ScriptValue> args)
    {
        ScriptValue value = Number(number);
        ScriptValue wrapper;
        EXPECT_EQ(F_JS_ToObject(&wrapper, &value), 0);
        // The wrapper is held only by this local, so it stays rooted while the method runs and
        // allocates its text.
        GC_PushRoot(wrapper.obj);
        ScriptValue text = CallMethod(wrapper.obj, method, std::move(args));
        GC_PopRoot();
        // The text is copied out before the script value is released. A call that threw gives no
        // string and shows as "<no text>", which the refusal rows rely on.
        std::string result = text.Kind() == KIND_STRING ? TextOf(text) : "<no text>";
        ReleaseValue(&text);
        return result;
    }
};

// Turning results into text lets one table hold NaN, which never compares equal to itself. NaN is
// caught first because printf may spell it differently from platform to platform.
std::string ShowNumber(double number)
{
    if (std::isnan(number))
        return "NaN";
    char text[64];
    snprintf(text, sizeof text, "%s%g", std::signbit(number) && number == 0 ? "-" : "", number);
    return text;
}

TEST_F(JSMathNumber, MathFunctions)
{
    const double nan = NAN;
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        const char* expected;
    };
    // With no arguments max and min give the value that any number replaces, -inf and inf. One NaN
    // argument makes max NaN, and texts are converted first. pow(1, INFINITY) is NaN here, where
    // C's pow gives 1. round takes ties to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and
    // it gives 0 for NaN and for 1e10.
    const Case cases[] = {
        {"max", {}, "-inf"},
        {"min", {}, "inf"},
        {"max", {Number(1), Number(nan), Number(3)}, "NaN"},
        {"max", {Number(1), Text("7"), Number(3)}, "7"},
        {"abs", {}, "NaN"},
        {"abs", {Number(-0.0)}, "0"},
        {"pow", {Number(nan), Number(0)}, "1"},
        {"pow", {Number(1), Number(INFINITY)}, "NaN"},
        {"pow", {Number(-8), Number(1.0 / 3)}, "NaN"},
        {"pow", {Number(-INFINITY), Number(3)}, "-inf"},
        {"pow", {Number(-0.0), Number(-3)}, "-inf"},
        {"pow", {Number(-2), Number(2147483648.0)}, "NaN"},
        {"pow", {Number(2), Number(10)}, "1024"},
        {"round", {Number(2.5)}, "2"},
        {"round", {Number(3.5)}, "4"},
        {"round", {Number(-2.5)}, "-2"},
        {"round", {Number(-0.4)}, "0"},
        {"round", {Number(1e10)}, "0"},
        {"round", {Number(nan)}, "0"},
        {"floor", {Number(-1.5)}, "-2"},
        {"atan2", {Number(1)}, "NaN"},
        {"sqrt", {Text("16")}, "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowNumber(Math(c.name, c.args)), c.expected) << c.name;
    // The range is half open: 0 may come up, 1 may not. A hundred draws sample it without
    // depending on a seed.
    for (int i = 0; i < 100; ++i) {
        const double r = Math("random", {});
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
    ScriptValue math = Global("Math");
    ScriptValue pi;
    JS_Get(math.obj, &pi, "PI");
    EXPECT_EQ(pi.real, 3.141592653589793);
    EXPECT_EQ(TextOf(CallMethod(math.obj, "toString")), "[object Math]");
}

TEST_F(JSMathNumber, NumberFormatting)
{
    ErrorGuard guard;
    struct Case {
        double number;
        const char* method;
        std::vector<ScriptValue> args;
        const char* expected;
    };
    // In radix 2, -2.5 is the sign, 10 for the 2, and .1 for the half. toFixed(2) of 1.005 gives
    // 1.00 because the nearest double lies just below 1.005. At 1e21 toFixed changes to the
    // exponent form. With toPrecision(3), 5 gives three digits but -5 only two, "-5.0".
    const Case cases[] = {
        {255, "toString", {Number(16)}, "ff"},
        {-2.5, "toString", {Number(2)}, "-10.1"},
        {0.5, "toString", {Number(2)}, "0.1"},
        {5, "toString", {Number(10), Number(2)}, "5"},
        {NAN, "toString", {Number(16)}, "NaN"},
        {1.5, "toString", {}, "1.5"},
        {1.005, "toFixed", {Number(2)}, "1.00"},
        {1e21, "toFixed", {Number(2)}, "1e+21"},
        {5, "toFixed", {}, "5"},
        {2.345, "toFixed", {Number(1)}, "2.3"},
        {-INFINITY, "toFixed", {}, "-inf"},
        {123.456, "toExponential", {}, "1.23456e+02"},
        {123.456, "toExponential", {Number(2)}, "1.23e+02"},
        {0, "toExponential", {Number(0)}, "0e+00"},
        {5, "toPrecision", {Number(3)}, "5.00"},
        {-5, "toPrecision", {Number(3)}, "-5.0"},
        {123456, "toPrecision", {Number(2)}, "1.2e+05"},
        {5, "toPrecision", {}, "5"},
        {0.000123, "toPrecision", {Number(2)}, "0.00012"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.number, c.method, c.args), c.expected) << c.number << " " << c.method;

    struct Refusal {
        const char* method;
        double argument;
        const char* message;
    };
    // The large radixes catch a range check made after narrowing to 32 bits: 4294967298 is 2^32 +
    // 2 and would wrap to the valid radix 2, while 4294967295 would wrap to -1.
    const Refusal refusals[] = {
        {"toString", 1, "Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", 4294967295.0, "Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", 4294967298.0, "Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", -1e300, "Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toFixed", 21, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toExponential", -1, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
        {"toPrecision", 0, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
    };
    for (const Refusal& refusal : refusals) {
        // Cleared before each row, so an error left by the row before cannot pass for this one's.
        PendingException.value = ScriptValue();
        EXPECT_EQ(Format(5, refusal.method, {Number(refusal.argument)}), "<no text>");
        EXPECT_EQ(ThrownMember("name"), "RangeError") << refusal.method;
        EXPECT_EQ(ThrownMember("message"), refusal.message);
    }
    CallMethod(NewObject(), "toString");  // Object.prototype's: fine
    ScriptValue number = Global("Number");
    ScriptValue prototype;
    JS_Get(number.obj, &prototype, "prototype");
    ScriptValue toString;
    JS_Get(JS_Prototypes.number, &toString, "toString");
    ScriptValue result;
    // The method is taken from the Number prototype and called with a plain object as its
    // receiver, which holds no number. The expected message differs from every refusal above, so a
    // leftover error would not match.
    JS_CallFunctionObject(NewObject(), &result, static_cast<CScriptRef*>(toString.obj), 0, nullptr);
    EXPECT_EQ(ThrownMember("message"),
              "Cannot use Number.prototype.toString on an object which is not of type Number.");
}

TEST_F(JSMathNumber, TheConstructorAndItsConstants)
{
    ScriptValue number = Global("Number");
    auto* constructor = static_cast<CScriptRef*>(number.obj);
    ScriptValue result;
    // Called as a function, the constructor gives a plain number, 0 without an argument. Called
    // through m_construct below, it gives an object whose valueOf returns the number.
    constructor->m_nativeRoutine(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 0.0);
    ScriptValue text = Text("12");
    constructor->m_nativeRoutine(&result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(result.real, 12.0);
    constructor->m_construct(&result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(result.Kind(), KIND_OBJECT);
    EXPECT_STREQ(result.obj->m_className, "Number");
    ScriptValue held = CallMethod(result.obj, "valueOf");
    EXPECT_EQ(held.real, 0.0);
    constructor->m_construct(&result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(CallMethod(result.obj, "valueOf").real, 12.0);
    ReleaseValue(&text);

    ScriptValue minimum;
    JS_Get(number.obj, &minimum, "MIN_VALUE");
    // The smallest positive double, a denormal, so a build that flushes denormals to zero would
    // fail here.
    EXPECT_EQ(minimum.real, 5e-324);
    // Not a function's prototype: no call or apply on it.
    ScriptValue apply;
    JS_Get(number.obj, &apply, "apply");
    EXPECT_EQ(apply.Kind(), KIND_UNSET);

    // Numbers convert to Number objects now.
    ScriptValue int32;
    // Built by hand because the payload must sit in i32 under KIND_INT32, not in real as for
    // KIND_NUMBER.
    int32.i32 = 4;
    int32.kind = KIND_INT32;
    ScriptValue wrapper;
    EXPECT_EQ(F_JS_ToObject(&wrapper, &int32), 0);
    EXPECT_EQ(wrapper.obj->m_prototype, JS_Prototypes.number);
}

}  // namespace
