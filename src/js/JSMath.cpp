// The Math object.
#include "js/JSMath.h"

#include <cmath>
#include <cstring>

#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "vm/GC.h"
#include "vm/Random.h"
#include "vm/Results.h"
#include "vm/Variables.h"

namespace {

// The argument as a number: 0 done, else the TypeError was raised (1) or an
// exception is unwinding (2).
int JSMathNumberOf(const ScriptValue* value, double* number)
{
    // The number is copied out before converted is released, and *number is set on every path, to
    // NaN when the conversion gave no number. Callers therefore have to go by the status, not by
    // the number.
    ScriptValue converted;
    const int status = JS_ToNumber(&converted, value);
    *number = converted.Kind() == KIND_NUMBER ? converted.real : JS_NOT_A_NUMBER;
    ReleaseValue(&converted);
    if (status == 1)
        JS_ThrowTypeError("NoMessage");
    return status;
}

// True when y truncated to a 32-bit integer gives y back.
bool IsInt32(double y)
{
    // The range tests come first because casting a double outside int32_t is undefined behaviour.
    // NaN fails both comparisons and so never reaches the cast.
    return y >= -2147483648.0 && y <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(y)) == y;
}

bool IsOddInt32(double y)
{
    // The low bit also marks odd negative values in two's complement: -3 & 1 is 1, so the sign
    // needs no separate handling.
    return IsInt32(y) && (static_cast<int32_t>(y) & 1) != 0;
}

using Unary = double (*)(double);

// std::fabs and its like are overloaded for float, double and long double. These wrappers have the
// one signature that Unary asks of a template argument.
double Abs(double x)
{
    return std::fabs(x);
}

double Ceil(double x)
{
    return std::ceil(x);
}

double Floor(double x)
{
    return std::floor(x);
}

// The math function is a template argument, so each instance is a plain function with the method
// signature and fits straight into kFunctions.
template <Unary f>
void OneArgument(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    double number = JS_NOT_A_NUMBER;
    // Leaves result untouched on failure, since the error is already raised or unwinding.
    if (argCount >= 1 && JSMathNumberOf(&args[0], &number) != 0)
        return;
    Result_SetReal(result, argCount >= 1 ? f(number) : JS_NOT_A_NUMBER);
}

// clang-format off
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }
// clang-format on

void Atan2(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    double y = JS_NOT_A_NUMBER;
    double x = JS_NOT_A_NUMBER;
    // With fewer than two arguments nothing is converted and the result is NaN. A failure on the
    // first argument keeps the second from being converted.
    if (argCount >= 2 && (JSMathNumberOf(&args[0], &y) != 0 || JSMathNumberOf(&args[1], &x) != 0))
        return;
    Result_SetReal(result, argCount >= 2 ? std::atan2(y, x) : JS_NOT_A_NUMBER);
}

template <bool kMax>
void Extreme(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    // Starts from the value that any other number beats, so max without arguments gives -Infinity
    // and min gives Infinity.
    double running = kMax ? -INFINITY : INFINITY;
    for (int i = 0; i < argCount; ++i) {
        double number = 0;
        if (JSMathNumberOf(&args[i], &number) != 0)
            return;
        // Once running is NaN it stays NaN, but the loop goes on because each later argument must
        // still be converted and may still raise an error. max(1, NaN, 5) runs 1, NaN, NaN.
        if (std::isnan(running))
            continue;
        if (std::isnan(number))
            running = number;
        else if (kMax ? number > running : number < running)
            running = number;
    }
    Result_SetReal(result, running);
}

void Pow(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    double x = JS_NOT_A_NUMBER;
    double y = JS_NOT_A_NUMBER;
    if (argCount >= 2 && (JSMathNumberOf(&args[1], &y) != 0 || JSMathNumberOf(&args[0], &x) != 0))
        return;
    Result_SetReal(result, argCount >= 2 ? JS_MathPow(x, y) : JS_NOT_A_NUMBER);
}

void RandomReal(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    Result_SetReal(result, Random_Real(1.0));
}

void Round(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args)
{
    // Math.round() without an argument gives NaN from OneArgument, which then does not call
    // JS_MathRound; an argument that is NaN does get there and gives 0.
    OneArgument<JS_MathRound>(result, self, other, argCount, args);
}

const JSMethodRow kFunctions[] = {
    {"abs", OneArgument<Abs>, 0},
    {"acos", OneArgument<Acos>, 0},
    {"asin", OneArgument<Asin>, 0},
    {"atan", OneArgument<Atan>, 0},
    {"atan2", Atan2, 0},
    {"ceil", OneArgument<Ceil>, 0},
    {"cos", OneArgument<Cos>, 0},
    {"exp", OneArgument<Exp>, 0},
    {"floor", OneArgument<Floor>, 0},
    {"log", OneArgument<Log>, 0},
    {"max", Extreme<true>, 0},
    {"min", Extreme<false>, 0},
    {"pow", Pow, 0},
    {"random", RandomReal, 0},
    {"round", Round, 0},
    {"sin", OneArgument<Sin>, 0},
    {"sqrt", OneArgument<Sqrt>, 0},
    {"tan", OneArgument<Tan>, 0},
};

const struct {
    const char* name;
    double value;
} kConstants[] = {
    {"E", 2.718281828459045},        {"LN10", 2.302585092994046},    {"LN2", 0.6931471805599453},
    {"LOG2E", 1.4426950408889634},   {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
    {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
};

}  // namespace

double JS_MathRound(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    // nearbyint follows the current rounding mode, ties to even by default: 2.5 gives 2 and 3.5
    // gives 4.
    const double rounded = std::nearbyint(value);
    // Tested after rounding, so 2147483647.4 is kept as 2147483647 while 2147483647.5 rounds to
    // 2147483648 and gives 0. It also keeps the cast below within range.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return 0.0;
    // Through an integer, so that -0.4 gives +0.
    return static_cast<double>(static_cast<int32_t>(rounded));
}

double JS_MathPow(double x, double y)
{
    if (std::isnan(y))
        return JS_NOT_A_NUMBER;
    // Has to precede the NaN test of x: NaN to the power 0 is 1.
    if (y == 0.0)
        return 1.0;
    if (std::isnan(x))
        return JS_NOT_A_NUMBER;
    if (std::isinf(y)) {
        const double magnitude = std::fabs(x);
        // C's pow gives 1 for a base of 1 or -1 with an infinite exponent, whereas ECMAScript
        // wants NaN, so this case cannot be left to std::pow.
        if (magnitude == 1.0)
            return JS_NOT_A_NUMBER;
        // The result is infinite when base and exponent pull the same way: 2 to -Infinity is 0,
        // 0.5 to -Infinity is Infinity.
        return (magnitude > 1.0) == (y > 0) ? INFINITY : 0.0;
    }
    if (std::isinf(x)) {
        if (x > 0)
            return y > 0 ? INFINITY : 0.0;
        if (y > 0)
            return IsOddInt32(y) ? -INFINITY : INFINITY;
        // An odd exponent keeps the sign of the base even in a zero: -Infinity to the power -3 is
        // -0, to the power -2 it is +0.
        return IsOddInt32(y) ? -0.0 : 0.0;
    }
    if (x == 0.0) {
        // Both zeros compare equal to 0.0, so the sign bit has to tell them apart.
        if (!std::signbit(x))
            return y > 0 ? 0.0 : INFINITY;
        if (y > 0)
            return IsOddInt32(y) ? -0.0 : 0.0;
        return IsOddInt32(y) ? -INFINITY : INFINITY;
    }
    if (x < 0 && !IsInt32(y))
        return JS_NOT_A_NUMBER;
    return std::pow(x, y);
}

void JS_InitMath()
{
    ScriptValue value;
    NBObjectBase* math = JS_NewPlainObjectValue(&value);
    // Rooted while its members are added, since nothing else on the global object refers to it
    // yet. The root is popped only after GlobalObject holds it.
    GC_PushRoot(math);
    math->m_className = "Math";
    for (const auto& constant : kConstants)
        math->AddMemberReal(constant.name, constant.value, 0);
    JS_DefineMethods(math, kFunctions, 0);
    GlobalObject->AddMemberObject("Math", math, 0);
    GC_PopRoot();
}
