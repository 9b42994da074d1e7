// The threaded loop's typed operations and superinstructions against the
// checked loop, which runs every instruction through its opcode handler:
// the same programs, with operands that take the plain paths and operands
// that fall back to the handlers, give the same results; jumps into the
// middle of a superinstruction's group; array rows growing by appends.
#include <gtest/gtest.h>

#include <string>

#include "InterpreterTestSupport.h"
#include "vm/DebugLink.h"
#include "vm/ScriptArray.h"

namespace {

// The result as text, for comparing runs.
std::string Describe(const ScriptValue& value)
{
    switch (value.Kind()) {
    case KIND_NUMBER:
        return "number " + std::to_string(value.real);
    case KIND_STRING:
        return std::string("string ") + (StringValueText(&value) != nullptr ? StringValueText(&value) : "<null>");
    case KIND_BOOL:
        return "bool " + std::to_string(value.real);
    case KIND_UNSET:
        return "unset";
    default:
        return "kind " + std::to_string(value.Kind());
    }
}

class FastDispatchTest : public VMTest {
protected:
    // Runs the entry through the threaded loop and through the checked
    // loop; both results must agree, and the threaded one is returned.
    std::string RunBoth(const char* entry, std::vector<ScriptValue> args)
    {
        ScriptValue fast = Run(entry, args);
        int server = 0;
        DebugServer = reinterpret_cast<CDebugServer*>(&server);
        ScriptValue checked = Run(entry, args);
        DebugServer = nullptr;
        for (ScriptValue& arg : args)
            ReleaseValue(&arg);
        const std::string described = Describe(fast);
        EXPECT_EQ(described, Describe(checked));
        ReleaseValue(&fast);
        ReleaseValue(&checked);
        return described;
    }
};

// c = a op b, then the loop compare, the increment and a compare-and-branch
// over arguments: every superinstruction, with the arguments deciding
// whether the plain path holds.
const char kGroups[] = R"(
.entry sum locals=4 args=2
    push.v arg.#0
    pop.v.v local.a
    push.v arg.#1
    pop.v.v local.b
    push.i.i 0
    pop.v.i local.n
loop:
    push.v local.a
    push.v local.b
    add.v.v
    pop.v.v local.c
    push.l.v local.n
    push.i.i 1
    add.i.v
    pop.v.v local.n
    push.l.v local.n
    push.i 3
    set.i.v lt
    bt loop
    push.v arg.#0
    push.v arg.#1
    set.v.v eq
    bf different
    push.v local.c
    push.v arg.#1
    sub.v.v
    ret.v
different:
    push.v local.c
    ret.v
)";

TEST_F(FastDispatchTest, SuperinstructionsAgreeWithTheHandlersForEveryOperand)
{
    Load(kGroups);
    struct {
        const char* name;
        ScriptValue a;
        ScriptValue b;
        const char* expected;
    } cases[] = {
        {"numbers take the plain paths", Number(2), Number(3), "number 5.000000"},
        {"equal numbers take the other branch", Number(4), Number(4), "number 4.000000"},
        {"strings fall back to the handlers", Text("ab"), Text("cd"), "string abcd"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunBoth("sum", {c.a, c.b}), c.expected);
        ReleaseValue(&c.a);
        ReleaseValue(&c.b);
    }
}

// Groups whose first operand is a constant.
TEST_F(FastDispatchTest, GroupsWithAConstantFirstAgreeWithTheHandlers)
{
    Load(R"(
.entry lead locals=1 args=1
    push.v arg.#0
    pop.v.v local.a
    push.i.i 100
    push.v local.a
    sub.v.i
    pop.v.v local.a
    push.i.i 50
    push.v arg.#0
    set.v.i lt
    bf small
    push.i.i 1
    push.v local.a
    add.v.i
    ret.v
small:
    push.v local.a
    ret.v
)");
    EXPECT_EQ(RunBoth("lead", {Number(10)}), "number 90.000000");
    EXPECT_EQ(RunBoth("lead", {Number(70)}), "number 31.000000");
}

// conv.v.i of a number truncates toward zero, out of range gives the
// smallest int32; other kinds go to the handler.
TEST_F(FastDispatchTest, ConvertingAValueToAnIntegerAgreesWithTheHandler)
{
    Load(R"(
.entry whole args=1
    push.v arg.#0
    conv.v.i
    conv.i.v
    ret.v
)");
    struct {
        const char* name;
        ScriptValue value;
        const char* expected;
    } cases[] = {
        {"a fraction", Number(2.9), "number 2.000000"},
        {"a negative fraction", Number(-2.9), "number -2.000000"},
        {"past the int32 range", Number(3e10), "number -2147483648.000000"},
        {"a string takes the handler", Text("7"), "number 7.000000"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunBoth("whole", {c.value}), c.expected);
        ReleaseValue(&c.value);
    }
}

// A local that holds a string is overwritten by a number through the
// store of a superinstruction: the string is released, not leaked.
TEST_F(FastDispatchTest, AStoreOverAStringReleasesIt)
{
    Load(R"(
.entry main locals=2
    push.s "held"
    conv.s.v
    pop.v.v local.c
    push.i.i 2
    conv.i.v
    pop.v.v local.a
    push.v local.a
    push.v local.a
    mul.v.v
    pop.v.v local.c
    push.v local.c
    ret.v
)");
    EXPECT_EQ(RunBoth("main", {}), "number 4.000000");
}

// A jump to the second instruction of a group runs the rest of the group
// one instruction at a time.
TEST_F(FastDispatchTest, AJumpIntoAGroupRunsItsRemainingInstructions)
{
    Load(R"(
.entry main locals=2 args=1
    push.i.i 10
    pop.v.i local.a
    push.v arg.#0
    push.i.i 0
    set.i.v eq
    bt middle
    push.v local.a
again:
    push.i.i 1
    add.i.v
    pop.v.v local.a
    push.v local.a
    ret.v
middle:
    push.v local.a
    push.v local.a
    add.v.v
    b again
)");
    EXPECT_EQ(RunBoth("main", {Number(1)}), "number 11.000000");
    EXPECT_EQ(RunBoth("main", {Number(0)}), "number 21.000000");
}

// An array filled by appending and read back: rows grow by more than one
// element, every written element keeps its value, and elements never
// written read as the number 0.
TEST_F(FastDispatchTest, AnArrayFilledByAppendingReadsBack)
{
    Load(R"(
.entry fill locals=3 args=1
    push.i.i 0
    pop.v.i local.i
next:
    push.l.v local.i
    push.v arg.#0
    set.v.v lt
    bf done
    push.l.v local.i
    push.l.v local.i
    conv.v.i
    pop.v.v local.a[]
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b next
done:
    push.i 40010
    conv.i.v
    push.i 40050
    pop.v.v local.a[]
    push.v local.a
    ret.v
)");
    ScriptValue array = Run("fill", {Number(40000)});
    ASSERT_EQ(array.Kind(), KIND_ARRAY);
    ScriptArray* record = array.arr;
    ASSERT_EQ(record->rowCount, 2);
    EXPECT_EQ(record->rows[0].length, 32000);
    EXPECT_EQ(record->rows[1].length, 40051 - 32000);
    EXPECT_GE(record->rows[1].capacity, record->rows[1].length);
    for (int32_t i = 0; i < 40000; ++i)
        ASSERT_EQ(record->rows[i / 32000].values[i % 32000].real, i) << i;
    for (int32_t i = 40000; i < 40050; ++i) {
        const ScriptValue& gap = record->rows[1].values[i - 32000];
        EXPECT_EQ(gap.Kind(), KIND_NUMBER);
        EXPECT_EQ(gap.real, 0);
    }
    EXPECT_EQ(record->rows[1].values[40050 - 32000].real, 40010);
    ReleaseValue(&array);
}

// Elements read and written at the index a local holds, with a[0] = 5
// written first and k and v from the arguments: "element" stores v pushed
// from an argument and reads a[k] back beside a[0]; "fromLocal" stores v
// from a local and returns a[k], or with a third argument true, goes on
// with t = 10 + a[k] and returns t + a[0]. Whole-number, fractional and
// out-of-row indexes, strings stored and read back, and an index that is
// not a number all give what the handlers give.
TEST_F(FastDispatchTest, ElementsAtALocalIndexAgreeWithTheHandlers)
{
    Load(R"(
.entry element locals=5 args=3
    push.v arg.#0
    pop.v.v local.k
    push.i.i 5
    conv.i.v
    push.i.i 0
    pop.v.v local.a[]
    push.v arg.#1
    push.l.v local.k
    conv.v.i
    pop.v.v local.a[]
    push.v local.k
    conv.v.i
    push.v local.a[]
    push.i.i 0
    push.v local.a[]
    push.i.i 5
    set.i.v eq
    bt first_kept
    pop.v.v local.k
    push.s "a[0] lost"
    conv.s.v
first_kept:
    ret.v

.entry fromLocal locals=5 args=3
    push.v arg.#0
    pop.v.v local.k
    push.v arg.#1
    pop.v.v local.v
    push.i.i 5
    conv.i.v
    push.i.i 0
    pop.v.v local.a[]
    push.l.v local.v
    push.l.v local.k
    conv.v.i
    pop.v.v local.a[]
    push.v arg.#2
    conv.v.b
    bt accumulate
    push.v local.k
    conv.v.i
    push.v local.a[]
    ret.v
accumulate:
    push.i.i 10
    conv.i.v
    pop.v.v local.t
    push.l.v local.t
    push.l.v local.k
    conv.v.i
    push.v local.a[]
    add.v.v
    pop.v.v local.t
    push.l.v local.t
    push.i.i 0
    push.v local.a[]
    add.v.v
    ret.v
)");
    struct {
        const char* entry;
        const char* name;
        ScriptValue k;
        ScriptValue v;
        bool accumulate;
        const char* expected;
    } cases[] = {
        {"element", "an element appended", Number(1), Number(2), false, "number 2.000000"},
        {"element", "the first element overwritten", Number(0), Number(3), false, "string a[0] lost"},
        {"element", "a fractional index truncated", Number(2.75), Number(4), false, "number 4.000000"},
        {"element", "an index in the next row", Number(40000), Number(1), false, "number 1.000000"},
        {"element", "a string element", Number(1), Text("x"), false, "string x"},
        {"element", "a string index", Text("1"), Number(2), false, "number 2.000000"},
        {"fromLocal", "a number from a local", Number(3), Number(7), false, "number 7.000000"},
        {"fromLocal", "a string from a local", Number(1), Text("y"), false, "string y"},
        {"fromLocal", "a string index", Text("2"), Number(6), false, "number 6.000000"},
        {"fromLocal", "accumulated after an append", Number(1), Number(2), true, "number 17.000000"},
        {"fromLocal", "accumulated over the first element", Number(0), Number(3), true, "number 16.000000"},
        {"fromLocal", "accumulated at a fractional index", Number(2.75), Number(4), true, "number 19.000000"},
        {"fromLocal", "accumulated in the next row", Number(40000), Number(1), true, "number 16.000000"},
        {"fromLocal", "accumulated at a string index", Text("1"), Number(2), true, "number 17.000000"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + ": " + c.name);
        EXPECT_EQ(RunBoth(c.entry, {c.k, c.v, Number(c.accumulate ? 1 : 0)}), c.expected);
    }
}

// A script call returning its argument, and returning the sum of its
// arguments, straight from the value made: numbers, strings and an unset
// argument give what the handlers give.
TEST_F(FastDispatchTest, ValuesReturnedFromScriptCallsAgreeWithTheHandlers)
{
    Load(R"(
.entry main locals=1 args=3
    push.v arg.#1
    push.v arg.#0
    call.i combine 2
    push.v arg.#2
    call.i same 1
    pop.v.v local.x
    ret.v
.entry combine args=2
    push.v arg.#0
    push.v arg.#1
    add.v.v
    ret.v
.entry same args=1
    push.v arg.#0
    ret.v
.entry echo args=1
    push.v arg.#0
    call.i same 1
    ret.v
)");
    struct {
        const char* name;
        ScriptValue a;
        ScriptValue b;
        const char* expected;
    } sums[] = {
        {"numbers", Number(2), Number(3), "number 5.000000"},
        {"strings", Text("ab"), Text("cd"), "string abcd"},
    };
    for (auto& c : sums) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunBoth("main", {c.a, c.b, Number(1)}), c.expected);
    }
    EXPECT_EQ(RunBoth("echo", {Number(4)}), "number 4.000000");
    EXPECT_EQ(RunBoth("echo", {Text("text")}), "string text");
}

// A call site enters the code its script names at the time of the call:
// after the script's code is replaced, or its slot given another script,
// the same call runs the new code (the old one is freed by then).
TEST_F(FastDispatchTest, ACallEntersTheCodeItsScriptNamesNow)
{
    Load(R"(
.entry main
    call.i pick 0
    ret.v
.entry pick
    push.i.i 1
    conv.i.v
    ret.v
.entry two
    push.i.i 2
    conv.i.v
    ret.v
.entry three
    push.i.i 3
    conv.i.v
    ret.v
)");
    auto codeOf = [this](const char* name) {
        for (int32_t i = 0; i < m_program.entryCount; ++i) {
            const AsmEntry& entry = m_program.entries[i];
            if (strcmp(entry.name, name) == 0)
                return new CCode(-1, entry.name, m_program.code, m_program.length, entry.localCount, entry.argWord,
                                 entry.startOffset);
        }
        return static_cast<CCode*>(nullptr);
    };
    const int32_t pick = m_scriptBase + 1;
    EXPECT_EQ(RunBoth("main", {}), "number 1.000000");
    EXPECT_EQ(RunBoth("main", {}), "number 1.000000");

    Script_Get(pick)->SetCode(codeOf("two"));
    EXPECT_EQ(RunBoth("main", {}), "number 2.000000");

    auto* replacement = new CScript("pick");
    replacement->SetCode(codeOf("three"));
    Script_Put(pick, replacement, "pick");
    EXPECT_EQ(RunBoth("main", {}), "number 3.000000");
}

// Writing into an array that another variable shares takes a private copy:
// the other variable keeps the old element.
TEST_F(FastDispatchTest, AWriteIntoASharedArrayLeavesTheOtherHolderAlone)
{
    Load(R"(
.entry main locals=3
    push.i.i 7
    conv.i.v
    push.i.i 0
    pop.v.v local.a[]
    push.v local.a
    pop.v.v local.b
    push.i.i 9
    conv.i.v
    push.i.i 0
    pop.v.v local.b[]
    push.i.i 0
    push.v local.a[]
    push.i.i 0
    push.v local.b[]
    add.v.v
    ret.v
)");
    EXPECT_EQ(RunBoth("main", {}), "number 16.000000");
}

// A row shortened in place keeps its block: growing it again reads the
// new elements as the number 0, whatever the block held.
TEST(ScriptArrayGrowth, ARowGrownAgainAfterShorteningReadsZeros)
{
    ScriptValue slot;
    ScriptValue seven;
    seven.real = 7;
    seven.kind = KIND_NUMBER;
    for (int32_t i = 0; i < 10; ++i)
        SetIndexedValue(&slot, &seven, i);
    ScriptArrayRow& row = slot.arr->rows[0];
    EXPECT_GE(row.capacity, 10);
    row.length = 2;
    SetIndexedValue(&slot, &seven, 5);
    for (int32_t i = 2; i < 5; ++i)
        EXPECT_EQ(row.values[i].real, 0) << i;
    EXPECT_EQ(row.values[5].real, 7);
    ReleaseValue(&slot);
}

}  // namespace
