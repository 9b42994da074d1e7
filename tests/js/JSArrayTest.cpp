// The Array constructor and Array.prototype's methods, on the objects the
// start-up builds.
#include "JSTestSupport.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "js/JSArrayElements.h"
#include "js/JSArrayMethods.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSStartup.h"
#include "vm/GC.h"
#include "vm/Variables.h"

namespace {

// An unset value: a hole where an element is expected.
ScriptValue Hole()
{
    // Relies on a new ScriptValue being KIND_UNSET, the kind MakeArray leaves out. Undefined() is
    // a different value: it is stored and counts as a present element.
    return ScriptValue();
}

class JSArray : public JSTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first; the call after it builds the global Array that MakeArray
        // looks up.
        JSTest::SetUp();
        JS_InitGlobalObjects();
    }

    // A new array of the values (holes where Hole() stands).
    static NBObjectBase* MakeArray(const std::vector<ScriptValue>& values)
    {
        // A single number makes the constructor set a length and no elements. That is what keeps
        // trailing holes: {1, 2, hole} becomes an array of length 3 with two stored values, where
        // storing alone would stop at 2.
        ScriptValue length = Number(static_cast<double>(values.size()));
        ScriptValue constructor = Global("Array");
        ScriptValue made;
        static_cast<CScriptRef*>(constructor.obj)->m_construct(&made, nullptr, nullptr, 1, &length);
        NBObjectBase* store = JS_ElementStoreOf(made.obj);
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].Kind() != KIND_UNSET)
                JS_ElementStoreSet(store, static_cast<uint32_t>(i), &values[i]);
        }
        // The array is handed back without a root. A test that keeps it across further allocations
        // pushes it with GC_PushRoot and pops it at the end.
        return made.obj;
    }
};

// Each row builds an array, calls one method and compares the printed result. "after" is the
// array's expected state once the call is done, with null where it is not checked. In the printed
// form a hole is an empty place between commas and texts stand in single quotes.
TEST_F(JSArray, TheMethodTable)
{
    ErrorGuard guard;
    const ScriptValue u = Undefined();
    struct Case {
        std::vector<ScriptValue> elements;
        const char* method;
        std::vector<ScriptValue> args;
        const char* result;
        const char* after;
    };
    // Negative positions count from the end: slice(1, -1) on four values covers 1 to 2, and
    // indexOf(1, -1) on three starts at 2 and misses the 1 at 0. splice with only a start removes
    // nothing. join leaves a hole out altogether but gives undefined an empty place. The default
    // sort compares texts, hence 1, 10, 9. concat drops the inner hole and turns the number 5 into
    // a text.
    const Case cases[] = {
        {{Number(1), Number(2), Number(3)}, "join", {}, "'1,2,3'", nullptr},
        {{Number(1), u, Number(3)}, "join", {Text("-")}, "'1--3'", nullptr},
        {{Number(1), Hole(), Number(3)}, "join", {}, "'1,3'", nullptr},
        {{Number(1), Number(2)}, "join", {u}, "'1undefined2'", nullptr},
        {{}, "join", {}, "''", nullptr},
        {{Number(1), Hole(), Number(3)}, "toString", {}, "'1,3'", nullptr},
        {{}, "pop", {}, "undefined", "[]"},
        {{Number(1), Number(2)}, "pop", {}, "2", "[1]"},
        {{Number(1), Number(2)}, "push", {Number(3)}, "3", "[1,2,3]"},
        {{Number(1)}, "push", {Number(2), Number(3)}, "3", "[1,2,3]"},
        {{Number(1), Number(2), Number(3)}, "shift", {}, "1", "[2,3]"},
        {{Number(1), Number(2)}, "unshift", {Number(8), Number(9)}, "4", "[8,9,1,2]"},
        {{Number(1), Number(2), Number(3), Number(4)}, "slice", {Number(1), Number(-1)}, "[2,3]", nullptr},
        {{Number(1), Hole(), Number(3)}, "slice", {}, "[1,,3]", nullptr},
        {{Number(1), Number(2), Number(3)}, "splice", {Number(1), Number(1), Number(9), Number(8)}, "[2]", "[1,9,8,3]"},
        {{Number(1), Number(2), Number(3), Number(4)}, "splice", {Number(0), Number(3)}, "[1,2,3]", "[4]"},
        {{Number(1), Number(2), Number(3)}, "splice", {Number(-1)}, "[]", "[1,2,3]"},
        {{Number(1), Number(2)}, "concat", {ObjectValue(nullptr), Number(5)}, "[1,2,3,4,'5']", nullptr},
        {{Number(1), Number(2), Number(3)}, "indexOf", {Number(2)}, "1", nullptr},
        {{Number(1), Number(2), Number(3)}, "indexOf", {Number(1), Number(-1)}, "-1", nullptr},
        {{Number(1), Number(2)}, "lastIndexOf", {Number(1), Number(10)}, "0", nullptr},
        {{Number(1), Hole(), u}, "indexOf", {u}, "2", nullptr},
        {{Number(3), Number(1), Number(2)}, "sort", {}, "[1,2,3]", "[1,2,3]"},
        {{Number(10), Number(9), Number(1)}, "sort", {}, "[1,10,9]", nullptr},
        {{u, Number(2), Hole(), Number(1)}, "sort", {}, "[1,2,undefined,]", nullptr},
        {{Number(1), Number(2), Number(3)}, "reverse", {}, "[3,2,1]", "[3,2,1]"},
        // A deleted element reads undefined.
        {{Number(1), Hole(), Number(3), Hole()}, "reverse", {}, "[undefined,3,undefined,1]", nullptr},
        {{Number(1), Number(2), Hole()}, "slice", {Number(1)}, "[2,]", nullptr},
    };
    for (const Case& c : cases) {
        NBObjectBase* array = MakeArray(c.elements);
        // Building the arguments and running the method both allocate, and the array is read again
        // afterwards.
        GC_PushRoot(array);
        // The table is const, and the concat row's null object has to be replaced by a real array,
        // so the arguments are copied first.
        std::vector<ScriptValue> args = c.args;
        for (ScriptValue& arg : args) {
            // The concat case's placeholder: an array with a hole.
            if (arg.Kind() == KIND_OBJECT && arg.obj == nullptr)
                arg.obj = MakeArray({Number(3), Hole(), Number(4)});
        }
        ScriptValue result = CallMethod(array, c.method, args);
        EXPECT_EQ(Show(result), c.result) << c.method;
        if (c.after != nullptr) {
            EXPECT_EQ(Show(ObjectValue(array)), c.after) << c.method;
        }
        // Release and pop belong to each round, so the root stack is level again before the next
        // case.
        ReleaseValue(&result);
        GC_PopRoot();
    }
}

TEST_F(JSArray, TheConstructorAndElementNames)
{
    ErrorGuard guard;
    ScriptValue constructor = Global("Array");
    ASSERT_TRUE(JS_IsCallable(&constructor));
    auto* function = static_cast<CScriptRef*>(constructor.obj);
    ScriptValue made;
    ScriptValue three = Number(3);
    function->m_construct(&made, nullptr, nullptr, 1, &three);
    // Three holes print as two commas.
    EXPECT_EQ(Show(made), "[,,]");
    ScriptValue length;
    JS_Get(made.obj, &length, "length");
    EXPECT_EQ(length.real, 3);

    // A length must be a whole number from 0 to 4294967295; the last value here is 2 to the power
    // 32, the first one too large.
    for (double bad : {-1.0, 1.5, static_cast<double>(NAN), 4294967296.0}) {
        ScriptValue wrong = Number(bad);
        // Clears the previous round's exception, which would otherwise satisfy the checks even if
        // this call threw nothing.
        PendingException.value = ScriptValue();
        function->m_nativeRoutine(&made, nullptr, nullptr, 1, &wrong);
        EXPECT_EQ(ThrownMember("name"), "RangeError") << bad;
        EXPECT_EQ(ThrownMember("message"), "NoMessage") << bad;
    }
    // Only a number is taken as a length. The text "3" becomes the single element of a new array.
    ScriptValue text = Text("3");
    function->m_nativeRoutine(&made, nullptr, nullptr, 1, &text);
    EXPECT_EQ(Show(made), "['3']");
    ReleaseValue(&text);
    std::vector<ScriptValue> two = {Number(1), Number(2)};
    function->m_nativeRoutine(&made, nullptr, nullptr, 2, two.data());
    EXPECT_EQ(Show(made), "[1,2]");
    EXPECT_EQ(made.obj->m_prototype, JS_Prototypes.array);

    // "01" and "1" name one element; "" is an ordinary property.
    ScriptValue element;
    // The name is read as a number, so "01" reaches index 1, which holds 2.
    JS_Get(made.obj, &element, "01");
    EXPECT_EQ(element.real, 2);
    ScriptValue seven = Number(7);
    JS_Put(made.obj, &seven, "", false);
    // Storing under the empty name must not touch element 0 or the length.
    EXPECT_EQ(Show(made), "[1,2]");
    JS_Get(made.obj, &element, "");
    EXPECT_EQ(element.real, 7);

    // isArray lives on the constructor itself, so the function object is passed as the receiver.
    // Called with no argument it answers false and does not throw.
    ScriptValue isArray = CallMethod(function, "isArray", {made});
    EXPECT_EQ(Show(isArray), "true");
    isArray = CallMethod(function, "isArray", {ObjectValue(NewObject())});
    EXPECT_EQ(Show(isArray), "false");
    isArray = CallMethod(function, "isArray");
    EXPECT_EQ(Show(isArray), "false");
}

// Call-backs of the tests: native functions recording what they get.
int g_calls = 0;
// How many arguments the last call of Add was given; the reduce test expects 4.
int g_lastArgCount = 0;
// The array Add was handed as its fourth argument, or null when there was none, so a test can
// check its identity.
NBObjectBase* g_lastArray = nullptr;

// Takes the running total in args[0] and the element in args[1]. The argument count is tested
// before args[3] is read, because a caller may pass fewer.
void Add(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ++g_calls;
    g_lastArgCount = argCount;
    g_lastArray = argCount >= 4 && args[3].Kind() == KIND_OBJECT ? args[3].obj : nullptr;
    result->real = args[0].real + args[1].real;
    result->kind = KIND_NUMBER;
}

// Serves map, which keeps the result, and forEach, which drops it and is judged by g_calls alone.
void Double(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue* args)
{
    ++g_calls;
    result->real = args[0].real * 2;
    result->kind = KIND_NUMBER;
}

void IsOdd(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue* args)
{
    ++g_calls;
    // Compared with 0 and not with 1, since fmod gives -1 for a negative odd number.
    result->real = std::fmod(args[0].real, 2) != 0 ? 1 : 0;
    result->kind = KIND_BOOL;
}

// The sign of the difference is the order: below 0 puts args[0] first.
void Ascending(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue* args)
{
    ++g_calls;
    result->real = args[0].real - args[1].real;
    result->kind = KIND_NUMBER;
}

// Throws on its third call (a handler up the frames takes it).
void ThrowsOnThird(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    if (++g_calls == 3) {
        JS_ThrowTypeError("boom");
        // Set by hand after the throw has filled in the exception. The result is left untouched on
        // this path, and the tests that use this routine clear the flag before they go on.
        PendingException.pending = true;
        return;
    }
    result->real = 1;
    result->kind = KIND_NUMBER;
}

ScriptValue Function(NativeRoutine routine)
{
    return ObjectValue(JS_NewNativeMethod(routine, 2));
}

TEST_F(JSArray, CallBackMethods)
{
    ErrorGuard guard;
    NBObjectBase* array = MakeArray({Number(1), Hole(), Number(2), Number(3)});
    GC_PushRoot(array);
    g_calls = 0;
    // Without a start value the first present element, 1, becomes the total. Only 2 and 3 are then
    // handed to Add, which makes two calls and 6.
    ScriptValue sum = CallMethod(array, "reduce", {Function(Add)});
    EXPECT_EQ(Show(sum), "6");
    EXPECT_EQ(g_calls, 2);  // the hole is skipped
    EXPECT_EQ(g_lastArgCount, 4);
    EXPECT_EQ(g_lastArray, array);
    // The start value 10 plus 3, 2 and 1 gives 16.
    sum = CallMethod(array, "reduceRight", {Function(Add), Number(10)});
    EXPECT_EQ(Show(sum), "16");
    sum = CallMethod(MakeArray({}), "reduce", {Function(Add), Number(0)});
    EXPECT_EQ(Show(sum), "0");
    // An empty array without a start value has nothing to return, so it throws; the same call with
    // a start value returned it unchanged.
    CallMethod(MakeArray({}), "reduce", {Function(Add)});
    EXPECT_EQ(ThrownMember("name"), "TypeError");

    ScriptValue mapped = CallMethod(array, "map", {Function(Double)});
    // map keeps the hole in its place, whereas filter below closes the gaps.
    EXPECT_EQ(Show(mapped), "[2,,4,6]");
    ScriptValue odd = CallMethod(array, "filter", {Function(IsOdd)});
    EXPECT_EQ(Show(odd), "[1,3]");
    EXPECT_EQ(Show(CallMethod(array, "every", {Function(IsOdd)})), "false");
    EXPECT_EQ(Show(CallMethod(array, "some", {Function(IsOdd)})), "true");
    // With no element to fail the test, the answer is true.
    EXPECT_EQ(Show(CallMethod(MakeArray({}), "every", {Function(IsOdd)})), "true");
    // The calls above have all counted, so the counter restarts; forEach must reach the three
    // present elements and pass over the hole.
    g_calls = 0;
    EXPECT_EQ(Show(CallMethod(array, "forEach", {Function(Double)})), "undefined");
    EXPECT_EQ(g_calls, 3);

    // The comparator returns 0.25 here. If the sort cut that to a whole number it would see 0,
    // take the two as equal and leave them unsorted.
    ScriptValue sorted = CallMethod(MakeArray({Number(0.5), Number(0.25)}), "sort", {Function(Ascending)});
    EXPECT_EQ(Show(sorted), "[0.25,0.5]");

    struct NotCallable {
        const char* method;
        const char* message;
    };
    const NotCallable refusals[] = {
        {"every", "Could not call comparison function from Array.prototype.every"},
        {"map", "Could not call comparison function from Array.prototype.map"},
        {"reduceRight", "Could not call comparison function from Array.prototype.reduceRight"},
        {"sort", "Could not call comparison function from Array.prototype.sort"},
    };
    for (const NotCallable& refusal : refusals) {
        // The number 1 stands where a function is required, and each method has to name itself in
        // the message.
        CallMethod(array, refusal.method, {Number(1)});
        EXPECT_EQ(ThrownMember("message"), refusal.message);
    }
    GC_PopRoot();
}

TEST_F(JSArray, AThrowingCallBackEndsTheMethodAndLeavesTheArrayWhole)
{
    ErrorGuard guard;
    NBObjectBase* array = MakeArray({Number(5), Number(4), Number(3), Number(2), Number(1)});
    GC_PushRoot(array);
    g_calls = 0;
    // A marker that no call-back here returns: if it survives, the method wrote no result.
    ScriptValue result = Number(-1);
    ScriptValue sort;
    // The method is fetched and called directly so that the test can pass in a result it has
    // filled beforehand.
    JS_Get(array, &sort, "sort");
    ScriptValue comparator = Function(ThrowsOnThird);
    JS_CallFunctionObject(array, &result, static_cast<CScriptRef*>(sort.obj), 1, &comparator);
    // The five elements would need more comparisons than this; stopping at three shows that the
    // sort asks nothing more once an exception is pending.
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(result.real, -1);  // nothing written: the exception is pending
    EXPECT_EQ(ThrownMember("message"), "boom");
    // The order is unchanged because the sort writes its values back only after it has finished.
    EXPECT_EQ(Show(ObjectValue(array)), "[5,4,3,2,1]");
    // Cleared before forEach runs; with the flag still set, its call could end for the wrong
    // reason.
    PendingException.pending = false;

    g_calls = 0;
    result = Number(-1);
    ScriptValue forEach;
    JS_Get(array, &forEach, "forEach");
    JS_CallFunctionObject(array, &result, static_cast<CScriptRef*>(forEach.obj), 1, &comparator);
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(result.real, -1);
    PendingException.pending = false;
    GC_PopRoot();
}

// A null text becomes an empty string, since a std::string must not be built from a null pointer.
std::string TextOf(const ScriptValue& value)
{
    const char* text = StringValueText(&value);
    return text != nullptr ? text : "";
}

// A comparator that grows the array it sorts, then cuts it to one element,
// releasing the texts the sort compares.
NBObjectBase* g_sorted = nullptr;
// Each call appends 50 elements and then cuts the array to one, so its slots are both added and
// dropped in the middle of a sort. The arguments are read only after that, which works only if the
// sort holds its own references to the texts.
void Meddles(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue* args)
{
    ++g_calls;
    NBObjectBase* store = JS_ElementStoreOf(g_sorted);
    for (int i = 0; i < 50; ++i) {
        ScriptValue text = Text("grown");
        // The current slot count is the first free index, so each store appends.
        JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &text);
        ReleaseValue(&text);
    }
    JS_ArrayPutLength(g_sorted, 1);
    result->real = std::stod(TextOf(args[0])) - std::stod(TextOf(args[1]));
    result->kind = KIND_NUMBER;
}

TEST_F(JSArray, SortWorksOnACopyWhileTheComparatorChangesTheArray)
{
    ErrorGuard guard;
    std::vector<ScriptValue> values;
    for (int i = 0; i < 20; ++i)
        values.push_back(Text(std::to_string(20 - i).c_str()));
    g_sorted = MakeArray(values);
    // Drops the test's own references. From here on only the array holds the texts, so cutting it
    // in the comparator would really free them if the sort kept none.
    for (ScriptValue& value : values)
        ReleaseValue(&value);
    GC_PushRoot(g_sorted);
    g_calls = 0;
    ScriptValue result = CallMethod(g_sorted, "sort", {Function(Meddles)});
    EXPECT_GT(g_calls, 0);
    EXPECT_EQ(result.obj, g_sorted);
    // The sorted values are written back over whatever the comparator left.
    NBObjectBase* store = JS_ElementStoreOf(g_sorted);
    // Has to stop the test on failure, because the loop below reads 20 slots directly.
    ASSERT_GE(store->m_slotCount, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(TextOf(store->m_slots[i]), std::to_string(i + 1)) << i;
    GC_PopRoot();
}

// The comparison of the step-by-step test. A value is its key times 1000
// plus its identity; the key kNaNKey stands for NaN, which compares as
// neither below nor above anything, as a call-back returning NaN does.
constexpr double kNaNKey = 99;
// The identities of both sides of each comparison, in call order, so that two runs can be compared
// step by step.
std::vector<std::pair<uint32_t, uint32_t>> g_compared;

// With NaN as the difference both tests are false and the result is 0, the same as for equal keys.
int KeyOrder(double x, double y)
{
    const double d = (x == kNaNKey || y == kNaNKey) ? NAN : x - y;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Takes a value apart again: 5003 is key 5 and identity 3. This holds only while identities stay
// below 1000; the test uses at most 399 values.
int RecordedCompare(const ScriptValue*, const ScriptValue* x, const ScriptValue* y)
{
    const double xKey = std::floor(x->real / 1000);
    const double yKey = std::floor(y->real / 1000);
    g_compared.emplace_back(static_cast<uint32_t>(x->real - xKey * 1000), static_cast<uint32_t>(y->real - yKey * 1000));
    return KeyOrder(xKey, yKey);
}

// The quicksort as its steps read, recursion and all: the middle slot is
// swapped to the front as the pivot, each later slot that compares below it
// is swapped to just after the ones before it, the pivot is swapped to their
// end, and the left side is sorted before the right.
void StepByStep(std::vector<std::pair<double, uint32_t>>& slots, int64_t lo, int64_t hi,
                std::vector<std::pair<uint32_t, uint32_t>>* compared)
{
    // A range of one slot, or an empty one with hi below lo, is already sorted.
    if (lo >= hi)
        return;
    std::swap(slots[lo], slots[(lo + hi) / 2]);
    // Slots from lo + 1 up to boundary hold values below the pivot; those after it, up to j, do
    // not. Starting at lo means that none has been found yet.
    int64_t boundary = lo;
    for (int64_t j = lo + 1; j <= hi; ++j) {
        compared->emplace_back(slots[j].second, slots[lo].second);
        if (KeyOrder(slots[j].first, slots[lo].first) < 0)
            std::swap(slots[++boundary], slots[j]);
    }
    // Puts the pivot in its final slot. Neither call below includes it, so each range is shorter
    // than the last and the recursion ends. Keys 3, 1, 2 show it: 1 is the first pivot and stays
    // in front, then 3 is the pivot of the rest and 2 moves before it, three comparisons in all.
    std::swap(slots[lo], slots[boundary]);
    StepByStep(slots, lo, boundary - 1, compared);
    StepByStep(slots, boundary + 1, hi, compared);
}

TEST_F(JSArray, SortTakesTheQuicksortsStepsOneByOne)
{
    // Few distinct keys, runs of equal ones, NaNs among them, and sizes up
    // to a few hundred: every comparison and every slot must be the steps'.
    uint32_t seed = 12345;
    // A fixed seed and plain unsigned arithmetic give the same rows on each run, so a failing
    // round can be repeated.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 60; ++round) {
        // The first 20 rounds use the sizes 0 to 19, which covers the empty and the one-element
        // range; later ones go up to 399.
        const size_t count = round < 20 ? round : next() % 400;
        std::vector<std::pair<double, uint32_t>> model;
        std::vector<ScriptValue> slots;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t pick = next() % 12;
            // One pick in twelve is a NaN. Every third round gives the others the same key, and
            // the remaining rounds spread them over the keys 0 to 5.
            const double key = pick == 0 ? kNaNKey : (round % 3 == 0 ? 5.0 : static_cast<double>(pick % 6));
            model.emplace_back(key, static_cast<uint32_t>(i));
            slots.push_back(Number(key * 1000 + static_cast<double>(i)));
        }
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        // The size is cast before 1 is taken off. With no values this gives the empty range 0 to
        // -1, where the unsigned subtraction would wrap round to a huge number.
        StepByStep(model, 0, static_cast<int64_t>(count) - 1, &expected);
        g_compared.clear();
        EXPECT_EQ(JS_SortValues(slots.data(), 0, static_cast<int64_t>(count) - 1, nullptr, RecordedCompare), 0);
        // Comparing the full lists fixes the order of the comparisons and also which value is
        // passed on which side.
        EXPECT_EQ(g_compared, expected) << "round " << round;
        // The slots carry identities, so equal keys that were swapped with each other also show up
        // as a difference.
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(slots[i].real, model[i].first * 1000 + model[i].second) << "round " << round << " slot " << i;
    }
}

// a - b as a script's comparison function computes it; counts the holes
// (unset values) it is handed, which a script could not read.
int g_holesCompared = 0;
// Holes are counted before the conversion, as they cannot be told apart in the numbers. An
// undefined argument converts to NaN, and so does the difference.
void Minus(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue* args)
{
    ++g_calls;
    g_holesCompared += (args[0].Kind() == KIND_UNSET) + (args[1].Kind() == KIND_UNSET);
    ScriptValue a;
    ScriptValue b;
    JS_ToNumber(&a, &args[0]);
    JS_ToNumber(&b, &args[1]);
    result->real = a.real - b.real;
    result->kind = KIND_NUMBER;
}

TEST_F(JSArray, AComparisonGivingNaNCountsAsEqualAndTheSortGoesOn)
{
    ErrorGuard guard;
    const ScriptValue u = Undefined();
    struct Case {
        std::vector<ScriptValue> elements;
        const char* sorted;
    };
    // The third row, traced: 5 and 4 change places and 4 is the pivot. 1 and 3 are swapped to the
    // front side, undefined is not below 4 and ends up in slot 3. The pivot goes to slot 2, giving
    // 3, 1, 4, undefined, 5. The left side sorts to 1, 3, and on the right undefined and 5 compare
    // as equal and stay.
    const Case cases[] = {
        {{Number(3), u, Number(1), Number(2)}, "[undefined,1,2,3]"},
        {{Number(3), Number(NAN), Number(1), Number(2)}, "[nan,1,2,3]"},
        // undefined compares equal to everything: it stays where the steps put it.
        {{Number(5), u, Number(4), Number(1), Number(3)}, "[1,3,4,undefined,5]"},
        // Holes stay out of the comparisons and come last.
        {{Number(3), Hole(), Number(1), Hole()}, "[1,3,,]"},
    };
    g_holesCompared = 0;
    for (const Case& c : cases) {
        NBObjectBase* array = MakeArray(c.elements);
        GC_PushRoot(array);
        ScriptValue result = CallMethod(array, "sort", {Function(Minus)});
        EXPECT_EQ(result.obj, array);
        EXPECT_EQ(Show(ObjectValue(array)), c.sorted);
        GC_PopRoot();
    }
    EXPECT_EQ(g_holesCompared, 0);
}

TEST_F(JSArray, ManyEqualValuesSortInShallowRecursion)
{
    constexpr int kCount = 300;
    std::vector<ScriptValue> values(kCount, Number(7));
    // The middle slot is the first pivot. Nothing is below 3, so it goes to the front and leaves
    // 299 equal values in one range.
    values[kCount / 2] = Number(3);
    NBObjectBase* array = MakeArray(values);
    GC_PushRoot(array);
    ScriptValue result = CallMethod(array, "sort");
    // This pointer is used again after the second sort, so the test relies on the array keeping
    // the same element store.
    NBObjectBase* store = JS_ElementStoreOf(array);
    // Stops the test before the slots are indexed if the count is wrong.
    ASSERT_EQ(store->m_slotCount, kCount);
    EXPECT_EQ(store->m_slots[0].real, 3);
    EXPECT_EQ(store->m_slots[kCount - 1].real, 7);
    // Each range of equal values loses only its pivot: at most one call for
    // each pair of values.
    g_calls = 0;
    result = CallMethod(array, "sort", {Function(Ascending)});
    // A range of n equal values takes n - 1 comparisons and leaves n - 1 values, so 300 values
    // need at most 299 + 298 + ... + 1 = 44850 calls.
    EXPECT_LE(g_calls, kCount * (kCount - 1) / 2);
    EXPECT_EQ(store->m_slots[1].real, 7);
    GC_PopRoot();
}

TEST_F(JSArray, StoreMethodsOnOtherObjectsUseTheirProperties)
{
    ErrorGuard guard;
    NBObjectBase* likeArray = NewObject();
    GC_PushRoot(likeArray);
    // Here length and the indexes are ordinary members. The methods have to read them by name and
    // keep length up to date themselves.
    likeArray->AddMemberReal("length", 2, PROP_ATTRIBUTES);
    likeArray->AddMemberReal("0", 5, PROP_ATTRIBUTES);
    likeArray->AddMemberReal("1", 6, PROP_ATTRIBUTES);
    // Gives the plain object the array methods through its prototype, which is how CallMethod can
    // find them.
    JS_SetPrototype(likeArray, JS_Prototypes.array);
    EXPECT_EQ(Show(CallMethod(likeArray, "indexOf", {Number(6)})), "1");
    EXPECT_EQ(Show(CallMethod(likeArray, "push", {Number(7)})), "3");
    // Shows that push stored its value under the name "2" as well as returning the new length.
    EXPECT_EQ(Show(CallMethod(likeArray, "join")), "'5,6,7'");
    EXPECT_EQ(Show(CallMethod(likeArray, "unshift", {Number(4)})), "4");
    // sort returns the object it was called on, which prints as "object" because it is not an
    // array; the join after it shows the order.
    EXPECT_EQ(Show(CallMethod(likeArray, "sort", {Function(Ascending)})), "object");
    EXPECT_EQ(Show(CallMethod(likeArray, "join")), "'4,5,6,7'");
    // map builds a real array even when the receiver is none, so the result prints in brackets.
    EXPECT_EQ(Show(CallMethod(likeArray, "map", {Function(Double)})), "[8,10,12,14]");
    GC_PopRoot();
}

}  // namespace
