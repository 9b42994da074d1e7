// Maths, random and type built-ins through the registry, and the typed
// entries of the compiled code: number tables with their edge cases (ties of
// rounding, NaN, large values), single-precision trigonometry with its snap
// to zero, the kind a min or max keeps, random bounds and repeatability,
// conversions and kind tests, and the two non-fatal errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ds/BuiltinCallSupport.h"
#include "ds/MathFunctions.h"
#include "ds/StringFunctions.h"
#include "ds/ArrayFunctions.h"
#include "vm/ErrorTestSupport.h"
#include "vm/VMOperators.h"
#include "vm/Random.h"

namespace {

// NaN is unequal even to itself, so a case expecting it needs isnan and not a comparison.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Registers the groups of built-ins afresh for each test and puts back the two globals the tests
// change, the function registry and the comparison tolerance.
class MathBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of these calls decides the ids. The kind tests come first, which gives is_bool
        // id 0, and the geometry comes last, which gives angle_difference id 116.
        MathFunctions_RegisterKinds();
        ArrayFunctions_Register();
        MathFunctions_RegisterNumbers();
        StringFunctions_Register();
        MathFunctions_RegisterGeometry();
        Math_Epsilon = 1e-10;
    }
    void TearDown() override
    {
        // The registry outlives a test, so without this the next SetUp would add to it and the
        // count would no longer be 117.
        BuiltinFunction_FreeAll();
        Math_Epsilon = 1e-10;
    }
};

// The plain constructors of Value, used with 1 or 3.0 below, give a real, so a 64-bit integer has
// to be asked for by its kind.
Value Int64(int64_t v)
{
    return Value::OfKind(KIND_INT64, v);
}

TEST_F(MathBuiltins, RegistersTheGroupInItsOrder)
{
    // Stops the test on a mismatch, because the next lines index the table by its first and last
    // entries.
    ASSERT_EQ(BuiltinFunctionCount, 117);
    EXPECT_STREQ(BuiltinFunctions[0].name, "is_bool");
    EXPECT_STREQ(BuiltinFunctions[116].name, "angle_difference");
    struct Case {
        const char* name;
        int32_t argCount;
        uint8_t flag;
    };
    // An argument count of -1 marks a function that takes any number, such as choose, which is
    // called below with none, three and five.
    const Case cases[] = {
        {"array_create", -1, 0}, {"array_copy", 5, 0}, {"min3", 3, 0},          {"choose", -1, 0},
        {"clamp", 3, 1},         {"lerp", 3, 1},       {"string_format", 3, 0}, {"random_get_seed", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = -1;
        // The id stays -1 when the name is missing, so the test has to stop here before using it
        // as an index.
        ASSERT_TRUE(BuiltinFunction_FindByName(c.name, &id));
        EXPECT_EQ(BuiltinFunctions[id].argCount, c.argCount);
        EXPECT_EQ(BuiltinFunctions[id].flag, c.flag);
    }
    // Second names share one routine.
    const std::pair<const char*, const char*> twins[] = {
        {"min", "min3"},
        {"max", "max3"},
        {"randomize", "randomise"},
        {"dot_product_normalised", "dot_product_normalized"},
    };
    // Comparing the routine pointers proves that both names run the same code, which equal results
    // for a few inputs would not.
    for (const auto& [a, b] : twins) {
        int32_t ia = -1, ib = -1;
        ASSERT_TRUE(BuiltinFunction_FindByName(a, &ia));
        ASSERT_TRUE(BuiltinFunction_FindByName(b, &ib));
        EXPECT_EQ(BuiltinFunctions[ia].routine, BuiltinFunctions[ib].routine) << a;
    }
}

// One row of a result table, shared by the double and the single-precision tests. The arguments
// are plain doubles, so these tables exercise only reals.
struct NumberCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

TEST_F(MathBuiltins, NumberResults)
{
    // Ties round to the even neighbour, so 1.5 and 2.5 both give 2. Clamp applies its upper bound
    // last: 5 with bounds 10 and 0 is raised to 10 and then cut to 0. Median of an even count
    // takes the upper middle value, 3 out of 1 to 4. Max keeps its first argument until a later
    // one compares greater, and nothing compares greater than NaN or with it, so {NaN, 2} gives
    // NaN but {2, NaN, 1} gives 2.
    const NumberCase cases[] = {
        {"round", {0.5}, 0},
        {"round", {1.5}, 2},
        {"round", {2.5}, 2},
        {"round", {-2.5}, -2},
        {"round", {-0.5}, 0},
        {"round", {NaN}, 0},
        // Beyond the 64-bit range the value is already whole and stays.
        {"round", {1e20}, 1e20},
        {"round", {-1e300}, -1e300},
        {"round", {9.3e18}, 9.3e18},
        {"abs", {-3.5}, 3.5},
        {"sign", {NaN}, -1},
        {"sign", {-0.0}, 0},
        {"sign", {7}, 1},
        {"frac", {-3.75}, -0.75},
        {"floor", {-1.5}, -2},
        {"ceil", {-1.5}, -1},
        {"sqr", {-3}, 9},
        {"sqrt", {16}, 4},
        {"log2", {8}, 3},
        {"logn", {2, 8}, 3},
        {"power", {2, 10}, 1024},
        {"clamp", {5, 10, 0}, 0},
        {"clamp", {5, 0, 10}, 5},
        {"clamp", {-5, 0, 10}, 0},
        {"lerp", {10, 20, 1.5}, 25},
        {"degtorad", {180}, MATH_PI},
        {"radtodeg", {MATH_PI}, 180},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"mean", {}, 0},
        {"mean", {1, 2, 6}, 3},
        {"median", {}, 0},
        {"median", {1, 2, 3, 4}, 3},
        {"median", {5, 1, 3}, 3},
        {"median", {NaN, 2, 1}, 2},
        {"min", {}, 0},
        {"max", {1, 9, 3}, 9},
        {"min", {4, -2, 3}, -2},
        {"max", {NaN, 2}, NaN},
        {"max", {2, NaN, 1}, 2},
    };
    for (const NumberCase& c : cases) {
        // Names repeat in the table, so the distance from its start is added to tell the rows
        // apart. This needs c to be a reference into the table and not a copy.
        SCOPED_TRACE(::testing::Message() << c.name << " #" << (&c - cases));
        std::vector<Value> args(c.args.begin(), c.args.end());
        const Value result = CallBuiltin(c.name, args);
        ASSERT_EQ(result.Kind(), KIND_NUMBER);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which logarithms and powers may
        // need, but it would reject two NaNs.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result.Real()));
        else
            EXPECT_DOUBLE_EQ(result.Real(), c.expected);
    }
}

TEST_F(MathBuiltins, SinglePrecisionResults)
{
    // The y axis points down, so a target at y 5 lies in direction 270 and lengthdir_y at 90
    // degrees is negative. An angle difference lies from -180 up to but not including 180: 10
    // minus 350 is -340, which wraps to 20, and both half turns give -180. The snap works only
    // towards zero, so 3.00001 becomes 3 and -3.00001 becomes -3, while 2.99999 stays.
    const NumberCase cases[] = {
        {"sin", {MATH_PI}, 0},
        {"cos", {0}, 1},
        {"dcos", {90}, 0},
        {"dsin", {30}, 0.5},
        {"dtan", {45}, 1},
        {"darcsin", {1}, 90},
        {"darccos", {0}, 90},
        {"darctan2", {1, 0}, 90},
        {"darctan", {-1}, -45},
        {"point_direction", {0, 0, 0, 5}, 270},
        {"point_direction", {0, 0, 0, -5}, 90},
        {"point_direction", {0, 0, -1, 0}, 180},
        {"point_direction", {0, 0, 1, -1}, 45},
        {"point_direction", {3, 3, 3, 3}, 0},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {1, 1, 1, 3, 4, 7}, 7},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {350, 10}, -20},
        {"angle_difference", {0, 180}, -180},
        {"angle_difference", {180, 0}, -180},
        // The product lies just below 5: not snapped.
        {"lengthdir_x", {10, 60}, static_cast<double>(4.9999995f)},
        {"lengthdir_x", {3, 0}, 3},
        {"lengthdir_y", {2, 90}, -2},
        // Just beyond an integer within 0.0001: pulled back to it.
        {"lengthdir_x", {3.00001, 0}, 3},
        {"lengthdir_x", {-3.00001, 0}, -3},
        {"lengthdir_x", {2.99999, 0}, static_cast<double>(2.99999f)},
        {"dot_product_normalised", {2, 0, 0, 3}, 0},
        {"dot_product_normalised", {2, 0, 5, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -7}, -1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " #" << (&c - cases));
        std::vector<Value> args(c.args.begin(), c.args.end());
        const Value result = CallBuiltin(c.name, args);
        ASSERT_EQ(result.Kind(), KIND_NUMBER);
        // Equality is exact here, since a snapped result must be the integer itself. That is why
        // the unsnapped rows are written as floats widened to double: a double literal 2.99999
        // would not match.
        EXPECT_EQ(result.Real(), c.expected);
    }
}

TEST_F(MathBuiltins, DomainErrorsAreReportedAndGiveZero)
{
    struct Case {
        const char* name;
        double arg;
        const char* message;
    };
    // The degree versions report under the plain names, so darcsin complains about arcsin(). NaN
    // counts as outside the domain for both sqrt and the arc functions.
    const Case cases[] = {
        {"sqrt", -1, "Cannot apply sqrt to negative number."}, {"sqrt", NaN, "Cannot apply sqrt to negative number."},
        {"arcsin", 1.5, "Error in function arcsin()."},        {"darcsin", -2, "Error in function arcsin()."},
        {"arccos", 2, "Error in function arccos()."},          {"darccos", NaN, "Error in function arccos()."},
    };
    ErrorGuard errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value result = CallBuiltin(c.name, {Value(c.arg)});
        EXPECT_EQ(result.Real(), 0.0);
        // Looks for the message inside the report, which may have other text around it.
        EXPECT_NE(errors.Report().find(c.message), std::string::npos) << errors.Report();
        // A complaint the game may go on from.
        EXPECT_FALSE(ErrorAborted);
        // Without this a later case could pass on the message left by an earlier one.
        errors.Clear();
    }
}

TEST_F(MathBuiltins, MinAndMaxReturnTheWinningArgumentWhole)
{
    // The string "7" is compared as the number 7 but returned as it was passed, so the result is
    // still a string.
    const Value seven = CallBuiltin("max", {Value(1), Value("7"), Value(3)});
    ASSERT_EQ(seven.Kind(), KIND_STRING);
    EXPECT_EQ(seven.Text(), "7");

    // On a tie the earlier argument wins, here the integer 3 over the real 3.0.
    const Value first = CallBuiltin("max", {Int64(3), Value(3.0)});
    EXPECT_EQ(first.Kind(), KIND_INT64);

    const Value winner = CallBuiltin("max", {Value(2), Int64(5)});
    // Has to hold before i64 is read, because the payload means something else under another kind.
    ASSERT_EQ(winner.Kind(), KIND_INT64);
    EXPECT_EQ(winner->i64, 5);

    // The string reaches 0.5 first, and the real 0.5 after it is not smaller, so the string stays
    // the winner.
    const Value low = CallBuiltin("min3", {Value(4), Value("0.5"), Value(0.5)});
    EXPECT_EQ(low.Kind(), KIND_STRING);
}

TEST_F(MathBuiltins, MinOfATextThatIsNoNumberIsATypeError)
{
    ErrorGuard errors;
    // The result is ignored, since what counts is the report that "abc" cannot be compared as a
    // number.
    CallBuiltin("min", {Value(1), Value("abc")});
    EXPECT_NE(errors.Take().find("expecting a Number"), std::string::npos);
}

TEST_F(MathBuiltins, RandomIntegersStayInsideTheirBounds)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double lo;
        double hi;
    };
    // Both ends belong to the range, reversed ends are put in order, and a single negative bound
    // runs from that bound up to 0.
    const Case cases[] = {
        {"irandom", {0}, 0, 0},
        {"irandom", {3}, 0, 3},
        {"irandom", {-3}, -3, 0},
        {"irandom_range", {2, 5}, 2, 5},
        {"irandom_range", {5, 2}, 2, 5},
        {"irandom_range", {-4, -4}, -4, -4},
        {"irandom_range", {-1, 1}, -1, 1},
    };
    // A fixed seed makes each run draw the same numbers, so the check that every value turns up
    // cannot fail now and then by chance.
    Random_SetSeed(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " #" << (&c - cases));
        std::vector<Value> args(c.args.begin(), c.args.end());
        // A set, so its size is the number of different values: the range 2 to 5 must fill it with
        // 5 - 2 + 1 = 4.
        std::set<double> seen;
        for (int i = 0; i < 400; ++i) {
            const double v = CallBuiltin(c.name, args).Real();
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            ASSERT_EQ(v, std::floor(v));
            seen.insert(v);
        }
        // Every value of the range is drawn.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1));
    }
    // The typed entries must follow the same rules without the argument handling of the built-ins:
    // 6 and -2 are put in order, and a bound of -2 gives -2 to 0.
    for (int i = 0; i < 400; ++i) {
        const int32_t v = Direct_irandom_range(6, -2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 6);
        const int64_t n = Direct_irandom(-2);
        ASSERT_GE(n, -2);
        ASSERT_LE(n, 0);
    }
}

TEST_F(MathBuiltins, RealRangesOrderTheirEnds)
{
    // Unlike the integer ranges, these leave one end out. The range given as 5 and 2 includes 2
    // but not 5, and a bound of -4 includes 0 but not -4.
    for (int i = 0; i < 200; ++i) {
        const double v = CallBuiltin("random_range", {Value(5), Value(2)}).Real();
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);
        const double r = CallBuiltin("random", {Value(-4)}).Real();
        ASSERT_LE(r, 0);
        ASSERT_GT(r, -4);
    }
}

TEST_F(MathBuiltins, ASeedRepeatsTheSequence)
{
    // Mixes four functions that draw in different ways, so the sequence repeats only if all of
    // them take their numbers from the seeded generator.
    auto draw = [] {
        std::vector<double> values;
        values.push_back(CallBuiltin("random", {Value(100)}).Real());
        values.push_back(CallBuiltin("irandom", {Value(1000)}).Real());
        values.push_back(CallBuiltin("choose", {Value(1), Value(2), Value(3), Value(4), Value(5)}).Real());
        values.push_back(CallBuiltin("irandom_range", {Value(-50), Value(50)}).Real());
        return values;
    };
    CallBuiltin("random_set_seed", {Value(4242)});
    EXPECT_EQ(CallBuiltin("random_get_seed", {}).Real(), 4242);
    const std::vector<double> first = draw();
    // Setting the same seed again must restart the sequence and not continue from where the first
    // draws ended.
    CallBuiltin("random_set_seed", {Value(4242)});
    EXPECT_EQ(draw(), first);

    // A seed above 2^31 reads back unsigned.
    CallBuiltin("random_set_seed", {Value(3000000000.0)});
    // Read as a signed 32-bit number this seed would come back as -1294967296.
    EXPECT_EQ(CallBuiltin("random_get_seed", {}).Real(), 3000000000.0);
    // The seed randomize picks cannot be known in advance, so its return value is compared with
    // what the generator reports.
    const Value seed = CallBuiltin("randomize", {});
    EXPECT_EQ(CallBuiltin("random_get_seed", {}).Real(), seed.Real());
}

TEST_F(MathBuiltins, ChooseKeepsTheKindOfWhatItPicks)
{
    // With nothing to pick from, the result is the real 0.
    EXPECT_EQ(CallBuiltin("choose", {}).Real(), 0.0);
    std::set<std::string> seen;
    // No seed is set here, but the odds of missing one of three strings in 200 draws are
    // vanishingly small.
    for (int i = 0; i < 200; ++i) {
        const Value picked = CallBuiltin("choose", {Value("a"), Value("b"), Value("c")});
        ASSERT_EQ(picked.Kind(), KIND_STRING);
        seen.insert(picked.Text());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));

    // The typed entries take an array of pointers to the raw values, so both values have to stay
    // alive through all the calls below.
    Value a("5"), b(2.0);
    ScriptValue* values[] = {&a.Raw(), &b.Raw()};
    Value result;
    for (int i = 0; i < 50; ++i) {
        Direct_choose(&result.Raw(), 2, values);
        // The same result is reused for each draw, so a string left from one round has to be
        // properly replaced by a number in the next.
        ASSERT_TRUE(result.Kind() == KIND_STRING || result.Real() == 2.0);
    }
    // The string "5" beats 2.0 by its numeric value and is returned as a string.
    Direct_max(&result.Raw(), 2, values);
    EXPECT_EQ(result.Text(), "5");
    // A count of 0 gives the real 0, which must replace the string the call before left in the
    // result.
    Direct_min(&result.Raw(), 0, values);
    EXPECT_EQ(result.Real(), 0.0);
}

TEST_F(MathBuiltins, TextFormOfNumbers)
{
    // A whole number is written without decimals and any other real with two. 1e20 is whole too,
    // but lies beyond the 64-bit integers and is written with two decimals.
    const std::pair<double, const char*> cases[] = {
        {3, "3"}, {0.5, "0.50"}, {-1.234, "-1.23"}, {NaN, "NaN"}, {-7, "-7"}, {1e20, "100000000000000000000.00"},
    };
    for (const auto& [number, text] : cases) {
        const Value result = CallBuiltin("string", {Value(number)});
        ASSERT_EQ(result.Kind(), KIND_STRING);
        EXPECT_EQ(result.Text(), text);
    }
    EXPECT_EQ(CallBuiltin("string", {Value("as is")}).Text(), "as is");
}

TEST_F(MathBuiltins, ConversionsAndKindTests)
{
    EXPECT_EQ(CallBuiltin("real", {Value("12.5")}).Real(), 12.5);
    EXPECT_EQ(CallBuiltin("real", {Int64(-9)}).Real(), -9);

    // The fraction is cut off, not rounded: 7.9 gives 7.
    const Value wide = CallBuiltin("int64", {Value(7.9)});
    ASSERT_EQ(wide.Kind(), KIND_INT64);
    EXPECT_EQ(wide->i64, 7);

    // A bool keeps its truth as a real, which is why the payload is read through Real() after the
    // kind has been checked.
    const Value truth = CallBuiltin("bool", {Value(1)});
    ASSERT_EQ(truth.Kind(), KIND_BOOL);
    EXPECT_EQ(truth.Real(), 1.0);

    struct Case {
        const char* name;
        // A whole Value and not a double as in the number tables, because here the kind is what is
        // being tested.
        Value arg;
        double expected;
    };
    // The tests go by the exact kind: neither a 64-bit integer nor a bool counts as real, though
    // both hold numbers, and an undefined value is not a pointer.
    const Case cases[] = {
        {"is_real", Int64(1), 0},
        {"is_int64", Int64(1), 1},
        {"is_real", truth, 0},
        {"is_bool", truth, 1},
        {"is_string", Value("s"), 1},
        {"is_real", Value(2), 1},
        {"is_undefined", Value::OfKind(KIND_UNDEFINED, 0), 1},
        {"is_ptr", Value::OfKind(KIND_UNDEFINED, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallBuiltin(c.name, {c.arg}).Real(), c.expected);
    }
    EXPECT_EQ(CallBuiltin("typeof", {Int64(1)}).Text(), "int64");
    EXPECT_EQ(CallBuiltin("typeof", {truth}).Text(), "bool");
    EXPECT_EQ(CallBuiltin("typeof", {Value("s")}).Text(), "string");
}

TEST_F(MathBuiltins, EpsilonAcceptsOnlyTheUnitInterval)
{
    struct Case {
        double set;
        double expected;
    };
    // From 0.25 each time: values outside [0, 1) change nothing; 0 stands
    // for the smallest tolerance.
    const Case cases[] = {{0.001, 0.001}, {0, 1e-11}, {1, 0.25}, {-0.1, 0.25}, {NaN, 0.25}};
    for (const Case& c : cases) {
        // Set again for each case, so that a refused value shows as an unchanged 0.25 and not as
        // what the case before left behind.
        Math_Epsilon = 0.25;
        const Value preset = CallBuiltin("math_set_epsilon", {Value(c.set)});
        // The result is left as the caller preset it.
        EXPECT_EQ(preset.Real(), 0.0);
        // NaN fails every comparison, so it has to end up among the refused values and not slip
        // past a check of the bounds.
        EXPECT_EQ(CallBuiltin("math_get_epsilon", {}).Real(), c.expected) << c.set;
    }
}

TEST_F(MathBuiltins, DirectEntries)
{
    // These take and return plain numbers, with no Value or registry lookup in between, so a call
    // is checked directly against its result.
    EXPECT_EQ(Direct_abs(-2.5), 2.5);
    EXPECT_EQ(Direct_sign(NaN), -1);
    EXPECT_EQ(DegToRad(90), MATH_PI / 2);
    // A bound of 0 leaves 0 as the only possible draw, so no seed is needed.
    EXPECT_EQ(Direct_irandom(0), 0);
    const double r = Direct_random(10);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
    // One to the right and one down is 315 degrees, since y grows downwards and angles run
    // anticlockwise.
    EXPECT_EQ(PointDirection(0, 0, 1, 1), 315.0f);
}

// The bound itself is left out, unlike in irandom: 5 gives 0 to 4 and -5 gives -4 to 0. INT64_MIN
// is tried at the end because it has no positive counterpart in 64 bits, so simply negating the
// bound would overflow.
TEST_F(MathBuiltins, Int64DrawsFollowTheSignOfTheBound)
{
    Random_SetSeed(11);
    for (int i = 0; i < 100; ++i) {
        const int64_t up = Random_Int64Below(5);
        const int64_t down = Random_Int64Below(-5);
        ASSERT_GE(up, 0);
        ASSERT_LT(up, 5);
        ASSERT_LE(down, 0);
        ASSERT_GT(down, -5);
    }
    // The extreme bound is accepted.
    EXPECT_LE(Random_Int64Below(INT64_MIN), 0);
}

}  // namespace
