// Maths, random and type built-ins, the maths group's registrar and the
// typed entries of the compiled game code.
#include "ds/MathFunctions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "ds/ArrayFunctions.h"
#include "ds/StringFunctions.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"
#include "vm/Random.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/VMOperators.h"
#include "vm/ValueText.h"

namespace {

// Single-precision results below this magnitude read as exactly 0.
constexpr float SNAP_ZERO = 9.9999997e-06f;
// lengthdir results within this of the integer below their magnitude snap
// to it.
constexpr float SNAP_INTEGER = 9.9999997e-05f;

// Clears the rounding dust of single-precision trigonometry: the sine of PI_FLOAT comes out near
// -8.7e-8 and reads as 0. A NaN fails the comparison and passes through unchanged.
float Snap(float r)
{
    return std::fabs(r) < SNAP_ZERO ? 0.0f : r;
}

// Kind tests compare the whole kind word, flag bits included.
template <uint32_t Kind>
void F_IsKind(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, args[0].kind == Kind ? 1.0 : 0.0);
}

void F_TypeOf(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    SetStringValue(result, ValueKindName(&args[0]));
}

// ---- Random ----

void F_Random(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The draw scales the argument, so the argument's sign carries over to the result: with a draw
    // of 0.5, -10 gives -5.
    Result_SetReal(result, GetArgReal(args, 0) * Random_Real(1.0));
}

void F_RandomRange(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const double a = GetArgReal(args, 0);
    const double b = GetArgReal(args, 1);
    // The ends may come in either order: (5, 2) and (2, 5) both give lo 2 and span 3, so they
    // produce the same number from the same draw.
    const double lo = a > b ? b : a;
    const double span = a > b ? a - b : b - a;
    Result_SetReal(result, lo + Random_Real(1.0) * span);
}

// The bound of irandom: n + 1 upwards, n - 1 downwards, kept inside 64 bits.
int64_t IrandomBound(int64_t n)
{
    // Moving one step away from zero makes n itself reachable, because Random_Int64Below excludes
    // its bound. The result is never 0, not even for n = 0. At the two extremes there is no room
    // for the step, so n itself is then left out of the draw.
    if (n >= 0)
        return n == INT64_MAX ? n : n + 1;
    return n == INT64_MIN ? n : n - 1;
}

void F_Irandom(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // irandom(5) draws below 6 and gives 0 to 5; irandom(-3) draws with bound -4 and gives -3 to
    // 0. irandom(0) has bound 1 and gives 0, yet still uses up two generator outputs.
    Result_SetReal(result, static_cast<double>(Random_Int64Below(IrandomBound(GetArgInt64(args, 0)))));
}

void F_IrandomRange(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int64_t a = GetArgInt64(args, 0);
    const int64_t b = GetArgInt64(args, 1);
    const int64_t lo = a >= b ? b : a;
    // The span in unsigned arithmetic, so extreme ends cannot overflow; a
    // span beyond the signed range draws from the widest bound there is.
    const uint64_t span = a >= b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                 : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
    // Both ends are included, hence the + 1: for (3, 7) the span is 4, the bound 5, the draw 0 to
    // 4 and the result 3 to 7. The comparison comes first because span + 1 would not fit a signed
    // 64-bit number once span reaches INT64_MAX.
    const int64_t bound = span >= static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(span + 1);
    // Added as unsigned numbers so that a wrap is well defined; the cast back restores the sign.
    // With lo = -5 and a draw of 7, the unsigned sum wraps round to 2.
    const uint64_t drawn = static_cast<uint64_t>(lo) + static_cast<uint64_t>(Random_Int64Below(bound));
    Result_SetReal(result, static_cast<double>(static_cast<int64_t>(drawn)));
}

// The index choose takes: the draw passes through a float and is floored,
// then kept below count.
int32_t ChooseIndex(int32_t count)
{
    // A float holds whole numbers exactly only up to 2^24, so a drawn 16777219 turns into
    // 16777220. The min in the return keeps such a rounding from indexing past the last value.
    const float drawn = static_cast<float>(static_cast<double>(Random_Below(count)));
    const auto index = static_cast<int32_t>(std::floor(drawn));
    return std::min(index, count - 1);
}

void F_Choose(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set before the count check, so choose without arguments gives the number 0 instead of
    // leaving the result as it was preset.
    Result_SetReal(result, 0.0);
    if (argCount < 1)
        return;
    *result = args[ChooseIndex(argCount)];
}

void F_RandomUseOldVersion(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Random_UseOldVersion(GetArgInt32(args, 0) > 0);
    Result_SetReal(result, 0.0);
}

void F_RandomSetSeed(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The seed is read as unsigned and stored as signed with the same 32 bits: 4294967295 is
    // stored as -1. F_RandomGetSeed makes the opposite cast, so scripts see seeds from 0 to
    // 4294967295.
    Random_SetSeed(static_cast<int32_t>(GetArgUInt32(args, 0)));
    Result_SetReal(result, 0.0);
}

void F_RandomGetSeed(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, static_cast<uint32_t>(Random_GetSeed()));
}

// A seed from the monotonic clock's microsecond reading: the sum of its two
// 32-bit halves mixed with the low half turned by 16 bits.
uint32_t ClockSeed()
{
    const auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const auto t = static_cast<uint64_t>(now);
    const auto lo = static_cast<uint32_t>(t);
    const auto hi = static_cast<uint32_t>(t >> 32);
    // The second operand is the low half rotated by 16 bits, which brings the fast-changing low
    // bits to the top of the seed. For lo = 2 and hi = 1 the sum is 3, the rotated half 0x00020000
    // and the seed 0x00020003.
    return (lo + hi) ^ ((lo << 16) | (lo >> 16));
}

void F_Randomize(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    const uint32_t seed = ClockSeed();
    Random_SetSeed(static_cast<int32_t>(seed));
    // The seed is returned unsigned, in the form random_set_seed accepts, so a script can record
    // it and set the same seed again later.
    Result_SetReal(result, seed);
}

// ---- Numbers ----

template <double (*Op)(double)>
void F_Unary(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Op is a template argument, so each table row gets a function of its own with the operation
    // built in. Argument and result stay in double here; F_TrigFloat is the single-precision
    // counterpart.
    Result_SetReal(result, Op(GetArgReal(args, 0)));
}

double Abs(double x)
{
    return std::fabs(x);
}
double Sign(double x)
{
    // NaN counts as negative and gives -1. Negative zero equals 0.0 and gives 0.
    return x < 0.0 || std::isnan(x) ? -1.0 : x == 0.0 ? 0.0 : 1.0;
}
// Round half to even. NaN gives 0; every other value gives its rounded
// value, however large (a value beyond 2^53 is already whole).
double Round(double x)
{
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. This relies on
    // the default floating-point rounding mode, which nearbyint follows; code that changes the
    // mode would change round as well.
    return std::isnan(x) ? 0.0 : std::nearbyint(x);
}
double Floor(double x)
{
    return std::floor(x);
}
double Ceil(double x)
{
    return std::ceil(x);
}
double Frac(double x)
{
    // Truncation goes towards zero, so the fraction keeps the sign of x: -2.75 gives -0.75, where
    // a floor would give 0.25.
    return x - std::trunc(x);
}
double Sqr(double x)
{
    return x * x;
}
double Exp(double x)
{
    return std::exp(x);
}
double Ln(double x)
{
    // Out-of-range input is not reported, unlike in F_Sqrt: 0 gives minus infinity and a negative
    // number gives NaN.
    return std::log(x);
}
double Log2(double x)
{
    // A quotient of two rounded logarithms, so a power of two can come out a rounding step away
    // from a whole number. Flooring the result needs care.
    return std::log(x) / std::log(2.0);
}
double Log10(double x)
{
    return std::log10(x);
}
double RadToDeg(double x)
{
    // With the widened single-precision π, the double nearest to true π converts to about
    // 179.999995 rather than 180. DegToRad uses the same constant, so the two undo each other up
    // to rounding.
    return x * 180.0 / MATH_PI;
}

void F_Sqrt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const double x = GetArgReal(args, 0);
    // Written as a negated comparison so that NaN is refused together with the negative numbers; x
    // < 0.0 would let it through.
    if (!(x >= 0.0)) {
        ReportRuntimeError("Cannot apply sqrt to negative number.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, std::sqrt(x));
}

void F_Power(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // A negative base with a fractional exponent gives NaN without a report, and an exponent of 0
    // gives 1 for every base.
    Result_SetReal(result, std::pow(GetArgReal(args, 0), GetArgReal(args, 1)));
}

void F_Logn(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // The base is the first argument: logn(2, 8) is ln 8 / ln 2, which is 3.
    Result_SetReal(result, std::log(GetArgReal(args, 1)) / std::log(GetArgReal(args, 0)));
}

void F_Clamp(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const double x = GetArgReal(args, 0);
    const double lo = GetArgReal(args, 1);
    const double hi = GetArgReal(args, 2);
    // The order of the processor's min and max: a NaN x passes through, and
    // lo above hi gives hi.
    const double low = lo > x ? lo : x;
    // For x = 5, lo = 8 and hi = 3, low is 8 and the upper limit then gives 3. A NaN limit fails
    // its comparison and so has no effect.
    Result_SetReal(result, hi < low ? hi : low);
}

void F_Lerp(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const double a = GetArgReal(args, 0);
    const double b = GetArgReal(args, 1);
    // The amount is not limited to 0..1: lerp(10, 20, 1.5) gives 25. An amount of 1 need not give
    // b exactly when the sizes differ widely: from 1e16 to 1 the difference rounds to -1e16 and
    // the result is 0.
    Result_SetReal(result, a + (b - a) * GetArgReal(args, 2));
}

void F_DotProduct(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The arguments are two whole vectors, x1, y1, x2, y2, so 0 pairs with 2 and 1 with 3: (1, 2,
    // 3, 4) gives 3 + 8 = 11.
    Result_SetReal(result, GetArgReal(args, 0) * GetArgReal(args, 2) + GetArgReal(args, 1) * GetArgReal(args, 3));
}

void F_DotProduct3D(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    Result_SetReal(result, GetArgReal(args, 0) * GetArgReal(args, 3) + GetArgReal(args, 1) * GetArgReal(args, 4) +
                               GetArgReal(args, 2) * GetArgReal(args, 5));
}

void F_DotProductNormalised(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const float x1 = GetArgFloat(args, 0), y1 = GetArgFloat(args, 1);
    const float x2 = GetArgFloat(args, 2), y2 = GetArgFloat(args, 3);
    const float length1 = std::sqrt(x1 * x1 + y1 * y1);
    const float length2 = std::sqrt(x2 * x2 + y2 * y2);
    // Dividing once by the product of the lengths gives the cosine of the angle between the
    // vectors without normalising either first: (3, 4) with itself is 25 / (5 * 5) = 1.
    Result_SetFloat(result, (x1 * x2 + y1 * y2) / (length2 * length1));
}

void F_DotProduct3DNormalised(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    const float x1 = GetArgFloat(args, 0), y1 = GetArgFloat(args, 1), z1 = GetArgFloat(args, 2);
    const float x2 = GetArgFloat(args, 3), y2 = GetArgFloat(args, 4), z2 = GetArgFloat(args, 5);
    const float length1 = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
    const float length2 = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    Result_SetFloat(result, (x1 * x2 + y1 * y2 + z1 * z2) / (length2 * length1));
}

void F_Mean(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    double sum = 0.0;
    for (int i = 0; i < argCount; ++i)
        sum += GetArgReal(args, i);
    Result_SetReal(result, argCount > 0 ? sum / argCount : 0.0);
}

void F_Median(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1) {
        Result_SetReal(result, 0.0);
        return;
    }
    // The sort works on a scratch copy, so the caller's arguments keep their order. The block is
    // freed below once the median has been read from it.
    auto* numbers = static_cast<double*>(MEM_ALLOC(sizeof(double) * static_cast<size_t>(argCount)));
    if (numbers == nullptr)
        FatalOutOfMemory(sizeof(double) * static_cast<size_t>(argCount));
    for (int i = 0; i < argCount; ++i)
        numbers[i] = GetArgReal(args, i);
    // NaN sorts after every number, so the order is strict and total.
    std::sort(numbers, numbers + argCount, [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    // An even count has no middle element and takes the upper of the two, with no averaging: 1, 2,
    // 3, 4 reads index 2 and gives 3.
    const double median = numbers[argCount / 2];
    MemFree(numbers);
    Result_SetReal(result, median);
}

// min and max: the winning argument is copied whole, so its kind stays;
// ties and NaN keep the earlier winner.
template <typename At>
void PickExtreme(ScriptValue* result, int count, At at, bool greatest)
{
    // The number 0 is the answer for an empty list. With at least one value it is replaced by the
    // first, which then stands as the winner to beat.
    Result_SetReal(result, 0.0);
    if (count < 1)
        return;
    auto [base, index] = at(0);
    *result = base[index];
    double best = GetArgReal(base, index);
    for (int i = 1; i < count; ++i) {
        auto [nextBase, nextIndex] = at(i);
        const double v = GetArgReal(nextBase, nextIndex);
        // The comparison is strict, so a later equal value does not replace the winner. NaN makes
        // both comparisons false: max(5, NaN) stays 5, while max(NaN, 5) stays NaN because nothing
        // beats a NaN first value.
        if (greatest ? v > best : v < best) {
            *result = nextBase[nextIndex];
            // Must move together with the result, or later values would be compared against a
            // winner already replaced.
            best = v;
        }
    }
}

// Lets PickExtreme walk a built-in's argument array: value i is the shared base plus index i, the
// pair that GetArgReal takes.
struct ArgumentAt {
    ScriptValue* args;
    std::pair<ScriptValue*, int> operator()(int i) const { return {args, i}; }
};
// The same for the typed entries, which receive an array of pointers. Each pointed-to value is
// treated as an array of one, hence index 0.
struct PointerAt {
    ScriptValue** values;
    std::pair<ScriptValue*, int> operator()(int i) const { return {values[i], 0}; }
};

void F_Max(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    PickExtreme(result, argCount, ArgumentAt{args}, true);
}

void F_Min(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    PickExtreme(result, argCount, ArgumentAt{args}, false);
}

void F_MathGetEpsilon(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Math_Epsilon);
}

void F_MathSetEpsilon(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const double e = GetArgReal(args, 0);
    // Values outside [0, 1), NaN included, are ignored and the old epsilon stays. 0 is accepted
    // but stored as 1e-11, so this function never sets the tolerance to zero.
    if (e >= 0.0 && e < 1.0)
        Math_Epsilon = e == 0.0 ? 1e-11 : e;
}

// ---- Trigonometry and geometry (single precision) ----

template <double (*Op)(double)>
void F_TrigFloat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Op runs in double on an argument already narrowed to float; its result is narrowed again
    // before Snap, whose limit is meant for single-precision values.
    Result_SetFloat(result, Snap(static_cast<float>(Op(GetArgFloat(args, 0)))));
}

double Sin(double x)
{
    return std::sin(x);
}
double Cos(double x)
{
    return std::cos(x);
}
double Tan(double x)
{
    return std::tan(x);
}
double Atan(double x)
{
    return std::atan(x);
}

float ToRadiansF(float degrees)
{
    return degrees * PI_FLOAT / 180.0f;
}

float ToDegreesF(float radians)
{
    return radians * 180.0f / PI_FLOAT;
}

template <double (*Op)(double)>
void F_TrigDegrees(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The conversion to radians leaves a small error that Snap hides: dsin(180) and dcos(90) give
    // exactly 0. dtan(90) gives a very large finite number, because the rounded angle misses the
    // pole.
    Result_SetFloat(result, Snap(static_cast<float>(Op(ToRadiansF(GetArgFloat(args, 0))))));
}

// arcsin and arccos: the argument must lie in [-1, 1].
template <double (*Op)(double), bool Degrees>
void ArcFunction(ScriptValue* result, int argCount, ScriptValue* args, const char* message)
{
    if (argCount < 1)
        return;
    const float x = GetArgFloat(args, 0);
    // The test sees the value after narrowing to float, so 1.00000001 has already become 1 and
    // passes. The negated form also refuses NaN.
    if (!(x >= -1.0f && x <= 1.0f)) {
        ReportRuntimeError(message, false);
        Result_SetReal(result, 0.0);
        return;
    }
    float r = static_cast<float>(Op(x));
    // Converted before Snap, so for the degree versions the snapping limit applies to degrees, not
    // radians.
    if (Degrees)
        r = ToDegreesF(r);
    Result_SetFloat(result, Snap(r));
}

double Asin(double x)
{
    return std::asin(x);
}
double Acos(double x)
{
    return std::acos(x);
}

void F_Arcsin(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ArcFunction<Asin, false>(result, argCount, args, "Error in function arcsin().");
}
void F_Arccos(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ArcFunction<Acos, false>(result, argCount, args, "Error in function arccos().");
}
void F_Darcsin(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ArcFunction<Asin, true>(result, argCount, args, "Error in function arcsin().");
}
void F_Darccos(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ArcFunction<Acos, true>(result, argCount, args, "Error in function arccos().");
}

void F_Darctan(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetFloat(result, Snap(ToDegreesF(static_cast<float>(std::atan(GetArgFloat(args, 0))))));
}

void F_Arctan2(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // The y part comes first, as in std::atan2: arctan2(1, 0) is about 1.5708. This is the plain
    // mathematical angle; PointDirection is the one that turns the y axis round for the screen.
    Result_SetFloat(result, Snap(static_cast<float>(std::atan2(GetArgFloat(args, 0), GetArgFloat(args, 1)))));
}

void F_Darctan2(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const float r = static_cast<float>(std::atan2(GetArgFloat(args, 0), GetArgFloat(args, 1)));
    Result_SetFloat(result, Snap(ToDegreesF(r)));
}

void F_PointDistance(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The two points follow one another as x1, y1, x2, y2: (1, 2, 4, 6) has the differences 3 and
    // 4 and the distance 5. Small distances are kept, since Snap is not applied.
    const float dx = GetArgFloat(args, 2) - GetArgFloat(args, 0);
    const float dy = GetArgFloat(args, 3) - GetArgFloat(args, 1);
    Result_SetFloat(result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDistance3D(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    const float dx = GetArgFloat(args, 3) - GetArgFloat(args, 0);
    const float dy = GetArgFloat(args, 4) - GetArgFloat(args, 1);
    const float dz = GetArgFloat(args, 5) - GetArgFloat(args, 2);
    Result_SetFloat(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

void F_PointDirection(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    Result_SetFloat(
        result, PointDirection(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3)));
}

// A product just beyond an integer (within 0.0001, away from zero) snaps
// back to it; one just short of an integer stays.
float SnapToInteger(float v)
{
    // Truncating towards zero is what makes the snap one-sided: 5.00005 is 0.00005 away from 5 and
    // snaps, while 4.99995 truncates to 4, is 0.99995 away and stays. -5.00005 becomes -5 in the
    // same way.
    const float whole = std::trunc(v);
    return std::fabs(v - whole) < SNAP_INTEGER ? whole : v;
}

void F_LengthdirX(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const float length = GetArgFloat(args, 0);
    const float c = static_cast<float>(std::cos(ToRadiansF(GetArgFloat(args, 1))));
    Result_SetFloat(result, SnapToInteger(c * length));
}

void F_LengthdirY(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const float length = GetArgFloat(args, 0);
    const float s = static_cast<float>(std::sin(ToRadiansF(GetArgFloat(args, 1))));
    // Negated because y grows down the screen: length 10 at 90 degrees gives -10, a step upwards.
    // This matches PointDirection, where a target straight above lies at 90.
    Result_SetFloat(result, SnapToInteger(-(s * length)));
}

void F_AngleDifference(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const float d = GetArgFloat(args, 0) - GetArgFloat(args, 1);
    // Brings the difference into (-360, 360) with its sign kept. Adding 540 then makes it
    // positive, so the second remainder lies in [0, 360) and taking 180 off leaves [-180, 180).
    // For 10 and 350: -340, 200, 200, 20. Angles exactly half a turn apart give -180 whichever
    // comes first.
    float r = static_cast<float>(std::fmod(d, 360.0));
    r = r + 540.0f;
    r = static_cast<float>(std::fmod(r, 360.0));
    Result_SetFloat(result, r - 180.0f);
}

// ---- Conversions ----

void F_Real(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // A plain number is read directly; other kinds go through ValueToReal.
    Result_SetReal(result, args[0].Kind() == KIND_NUMBER ? args[0].real : ValueToReal(&args[0]));
}

void F_Bool(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetBool(result, ValueToBool(&args[0]));
}

void F_Int64(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetInt64(result, ValueToInt64(&args[0]));
}

void F_Ptr(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetPtr(result, ValueToPtr(&args[0]));
}

void F_String(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_TakeText(result, Value_ToNewText(&args[0]));
}

}  // namespace

int64_t Random_Int64Below(int64_t n)
{
    // The low half is drawn first. Swapping the two draws would change the numbers that a given
    // seed produces, and both are taken before n is looked at, so every call advances the
    // generator equally.
    const uint64_t lo = Random_Next();
    // Cutting the high half to 31 bits keeps r below 2^63, so the remainder below fits a signed
    // 64-bit number.
    const uint64_t hi = Random_Next() & 0x7FFFFFFFu;
    const uint64_t r = (hi << 32) | lo;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 has no signed
    // form.
    const uint64_t magnitude = n >= 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n);
    if (magnitude == 0)
        return 0;
    const auto drawn = static_cast<int64_t>(r % magnitude);
    // The sign is put back after the remainder: for n = -4 and r = 10 the remainder is 2 and the
    // result -2.
    return n >= 0 ? drawn : -drawn;
}

float PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // Vertical directions are answered exactly, without the rounding of atan2: 270 straight down,
    // 90 straight up. Two equal points give 0.
    if (dx == 0.0f)
        return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    a = a * 180.0f / PI_FLOAT;
    // atan2 measures with y upwards, so the angle is turned round for the screen: from (0, 0) to
    // (1, 1) it is 45 and becomes 315, and to (1, -1) it is -45 and becomes 45.
    return a > 0.0f ? 360.0f - a : -a;
}

char* Value_ToNewText(const ScriptValue* value)
{
    int32_t capacity = 256;
    auto* start = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    if (start == nullptr)
        FatalOutOfMemory(static_cast<size_t>(capacity));
    // Terminated before the append, so the buffer is a valid empty text even if nothing is added.
    start[0] = '\0';
    char* position = start;
    // Takes the addresses of the buffer, position and capacity, so it can replace the block with a
    // larger one. Use start as it stands after the call; the copy made next has just the length of
    // the text, and the working buffer is then freed.
    AppendValueText(&position, &start, &capacity, value);
    char* text = VM_StrDup(start);
    MemFree(start);
    return text;
}

double Direct_abs(double x)
{
    return std::fabs(x);
}

double Direct_sign(double x)
{
    return Sign(x);
}

double Direct_random(double x)
{
    return x * Random_Real(1.0);
}

// Also the operation behind the degtorad row, so compiled code and scripts share one rule: 180
// gives 3.1415927410125732.
double DegToRad(double x)
{
    return x * MATH_PI / 180.0;
}

int64_t Direct_irandom(int32_t n)
{
    // Widened before the step, so even the 32-bit extremes have room and need none of the limits
    // of IrandomBound. The bound is at least 1 in magnitude.
    return Random_Int64Below(n >= 0 ? static_cast<int64_t>(n) + 1 : static_cast<int64_t>(n) - 1);
}

int32_t Direct_irandom_range(int32_t a, int32_t b)
{
    const int64_t lo = a < b ? a : b;
    const int64_t span = a < b ? static_cast<int64_t>(b) - a : static_cast<int64_t>(a) - b;
    // For (-2, 3) lo is -2, the span 5 and the draw 0 to 5, giving -2 to 3. The widest span plus
    // one is 2^32, which 64 bits hold easily, and the sum lies between a and b, so Low32 drops
    // nothing.
    return Low32(lo + Random_Int64Below(span + 1));
}

ScriptValue* Direct_choose(ScriptValue* result, int32_t count, ScriptValue** values)
{
    Result_SetReal(result, 0.0);
    if (count >= 1)
        *result = *values[ChooseIndex(count)];
    return result;
}

ScriptValue* Direct_max(ScriptValue* result, int32_t count, ScriptValue** values)
{
    PickExtreme(result, count, PointerAt{values}, true);
    return result;
}

ScriptValue* Direct_min(ScriptValue* result, int32_t count, ScriptValue** values)
{
    PickExtreme(result, count, PointerAt{values}, false);
    return result;
}

void MathFunctions_RegisterKinds()
{
    // clang-format off
    static const BuiltinRow kKinds[] = {
        {"is_bool", F_IsKind<KIND_BOOL>, 1, 0},
        {"is_real", F_IsKind<KIND_NUMBER>, 1, 0},
        {"is_string", F_IsKind<KIND_STRING>, 1, 0},
        {"is_array", F_IsKind<KIND_ARRAY>, 1, 0},
        {"is_undefined", F_IsKind<KIND_UNDEFINED>, 1, 0},
        {"is_int32", F_IsKind<KIND_INT32>, 1, 0},
        {"is_int64", F_IsKind<KIND_INT64>, 1, 0},
        {"is_ptr", F_IsKind<KIND_PTR>, 1, 0},
        {"is_vec3", F_IsKind<KIND_VEC3>, 1, 0},
        {"is_vec4", F_IsKind<KIND_VEC4>, 1, 0},
        {"is_matrix", F_IsKind<KIND_VEC44>, 1, 0},
        {"typeof", F_TypeOf, 1, 0},
    };
    // clang-format on
    BuiltinFunction_RegisterRows(kKinds);
}

void MathFunctions_RegisterNumbers()
{
    // The third column is the argument count, with -1 for the functions that work through however
    // many arguments they get. min3 and max3 share the code of min and max with the count fixed at
    // 3.
    static const BuiltinRow kNumbers[] = {
        {"random", F_Random, 1, 0},
        {"random_range", F_RandomRange, 2, 0},
        {"irandom", F_Irandom, 1, 0},
        {"irandom_range", F_IrandomRange, 2, 0},
        {"random_use_old_version", F_RandomUseOldVersion, 1, 0},
        {"random_set_seed", F_RandomSetSeed, 1, 0},
        {"random_get_seed", F_RandomGetSeed, 0, 0},
        {"randomize", F_Randomize, 0, 0},
        {"randomise", F_Randomize, 0, 0},
        {"abs", F_Unary<Abs>, 1, 0},
        {"round", F_Unary<Round>, 1, 0},
        {"floor", F_Unary<Floor>, 1, 0},
        {"ceil", F_Unary<Ceil>, 1, 0},
        {"sign", F_Unary<Sign>, 1, 0},
        {"frac", F_Unary<Frac>, 1, 0},
        {"sqrt", F_Sqrt, 1, 0},
        {"sqr", F_Unary<Sqr>, 1, 0},
        {"exp", F_Unary<Exp>, 1, 0},
        {"ln", F_Unary<Ln>, 1, 0},
        {"log2", F_Unary<Log2>, 1, 0},
        {"log10", F_Unary<Log10>, 1, 0},
        {"sin", F_TrigFloat<Sin>, 1, 0},
        {"cos", F_TrigFloat<Cos>, 1, 0},
        {"tan", F_TrigFloat<Tan>, 1, 0},
        {"arcsin", F_Arcsin, 1, 0},
        {"arccos", F_Arccos, 1, 0},
        {"arctan", F_TrigFloat<Atan>, 1, 0},
        {"arctan2", F_Arctan2, 2, 0},
        {"dsin", F_TrigDegrees<Sin>, 1, 0},
        {"dcos", F_TrigDegrees<Cos>, 1, 0},
        {"dtan", F_TrigDegrees<Tan>, 1, 0},
        {"darcsin", F_Darcsin, 1, 0},
        {"darccos", F_Darccos, 1, 0},
        {"darctan", F_Darctan, 1, 0},
        {"darctan2", F_Darctan2, 2, 0},
        {"degtorad", F_Unary<DegToRad>, 1, 0},
        {"radtodeg", F_Unary<RadToDeg>, 1, 0},
        {"power", F_Power, 2, 0},
        {"logn", F_Logn, 2, 0},
        {"min", F_Min, -1, 0},
        {"max", F_Max, -1, 0},
        {"min3", F_Min, 3, 0},
        {"max3", F_Max, 3, 0},
        {"mean", F_Mean, -1, 0},
        {"median", F_Median, -1, 0},
        {"choose", F_Choose, -1, 0},
        {"clamp", F_Clamp, 3, 1},
        {"lerp", F_Lerp, 3, 1},
        {"real", F_Real, 1, 0},
        {"bool", F_Bool, 1, 0},
        {"string", F_String, 1, 0},
        {"int64", F_Int64, 1, 0},
        {"ptr", F_Ptr, 1, 0},
    };
    BuiltinFunction_RegisterRows(kNumbers);
}

void MathFunctions_RegisterGeometry()
{
    static const BuiltinRow kGeometry[] = {
        {"point_distance", F_PointDistance, 4, 0},
        {"point_direction", F_PointDirection, 4, 0},
        {"lengthdir_x", F_LengthdirX, 2, 0},
        {"lengthdir_y", F_LengthdirY, 2, 0},
        {"point_distance_3d", F_PointDistance3D, 6, 0},
        {"dot_product", F_DotProduct, 4, 0},
        {"dot_product_normalised", F_DotProductNormalised, 4, 0},
        {"dot_product_normalized", F_DotProductNormalised, 4, 0},
        {"dot_product_3d", F_DotProduct3D, 6, 0},
        {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6, 0},
        {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6, 0},
        {"math_set_epsilon", F_MathSetEpsilon, 1, 0},
        {"math_get_epsilon", F_MathGetEpsilon, 0, 0},
        {"angle_difference", F_AngleDifference, 2, 0},
    };
    BuiltinFunction_RegisterRows(kGeometry);
}

bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // With corner 1 as origin, e runs to corner 2, g to corner 3 and q to the point. The rest
    // solves q = u * e + v * g using dot products alone.
    const float ex = x2 - x1, ey = y2 - y1;
    const float gx = x3 - x1, gy = y3 - y1;
    const float qx = px - x1, qy = py - y1;
    const float a = ex * ex + ey * ey;
    const float b = ex * gx + ey * gy;
    const float c = gx * gx + gy * gy;
    const float s = qx * ex + qy * ey;
    const float t = qx * gx + qy * gy;
    // The square of twice the triangle's area, so it is positive for either winding of the corners
    // and zero when they lie on one line. The zero check must stay ahead of the division.
    const float determinant = a * c - b * b;
    if (determinant == 0.0f)
        return false;
    const float k = 1.0f / determinant;
    const float v = (a * t - s * b) * k;
    const float u = (s * c - t * b) * k;
    // Both weights must not be negative and their sum must stay below 1. For corners (0, 0), (4,
    // 0), (0, 4), the point (1, 1) has u = v = 0.25 and is inside; (2, 2) has 0.5 and 0.5, lies on
    // the far edge and is outside.
    return v >= 0.0f && u >= 0.0f && u + v < 1.0f;
}
