// The interpreter's object-runtime operator mode: operands converted with
// the runtime's ECMAScript conversions, ReferenceError and TypeError throws.
#include "JSTestSupport.h"

#include <cmath>
#include <string>

#include "js/JSCall.h"
#include "vm/GC.h"

namespace {

using ObjectOperators = JSTest;

// Runs short bytecode sources through the interpreter to check the operator modes of the object
// runtime, chosen by the mode= number on an instruction. JSTest installs the services and
// prototypes first; each test then loads assembly text and runs its entries. A result comes back
// as the entry's return value, while a throw is read afterwards from PendingException through
// ThrownMember. With no handler hooked, a throw leaves its value there and the script runs on.
struct OperatorCase {
    const char* code;  // pushes and the operator; the entry returns the top
    const char* ret;   // the return instruction for the result's type
    double number;     // expected number (or truth for a raw bool)
    const char* text;  // expected text instead, or null
};

// The type suffixes name the top operand first: in add.s.d the string was pushed last and is the
// right-hand side. Mode 1 joins "1" and 2 into "12", while mode 2 adds them to 3. Shift counts are
// taken modulo 32, so 33 shifts by 1 and gives 2. Bitwise operands wrap to 32 bits: 4294967297 is
// 2^32 + 1 and becomes 1. Mode 129 makes shr unsigned, so -1 reads as 4294967295.
const OperatorCase kCases[] = {
    {"push.d 1\n push.s \"2\"\n add.s.d mode=1", "ret.v", 0, "12"},
    {"push.s \"1\"\n push.d 2\n add.d.s mode=1", "ret.v", 0, "12"},
    {"push.d 1\n push.d 2\n add.d.d mode=1", "ret.v", 3, nullptr},
    {"push.b true\n push.d 1\n add.d.b mode=1", "ret.v", 2, nullptr},
    {"push.d 0.1\n push.s \"x\"\n add.s.d mode=1", "ret.v", 0, "0.1x"},
    {"push.s \"1\"\n push.d 2\n add.d.s mode=2", "ret.v", 3, nullptr},
    {"push.s \"8\"\n push.s \"2\"\n sub.s.s mode=1", "ret.v", 6, nullptr},
    {"push.s \"3\"\n push.d 4\n mul.d.s mode=1", "ret.v", 12, nullptr},
    {"push.d 1\n push.d 0\n div.d.d mode=1", "ret.v", INFINITY, nullptr},
    {"push.d 5\n push.d 0\n mod.d.d mode=1", "ret.v", NAN, nullptr},
    {"push.d -5\n push.d 3\n mod.d.d mode=1", "ret.v", -2, nullptr},
    {"push.d 5\n push.d 1\n push.d 0\n div.d.d mode=1\n mod.v.d mode=1", "ret.v", 5, nullptr},
    {"push.d -1\n push.d 0\n shr.d.d mode=129", "ret.v", 4294967295.0, nullptr},
    {"push.d -1\n push.d 1\n shr.d.d mode=1", "ret.v", -1, nullptr},
    {"push.d 1\n push.d 33\n shl.d.d mode=1", "ret.v", 2, nullptr},
    {"push.s \"12\"\n push.d 10\n and.d.s mode=1", "ret.v", 8, nullptr},
    {"push.d 4294967297\n push.d 0\n or.d.d mode=1", "ret.v", 1, nullptr},
    {"push.d 6\n push.d 3\n xor.d.d mode=1", "ret.v", 5, nullptr},
    {"push.s \"\"\n not.s.s mode=1", "ret.b", 1, nullptr},
    {"push.d 5\n not.d.d mode=2", "ret.v", -6, nullptr},
    {"push.s \"3\"\n neg.s.s mode=1", "ret.v", -3, nullptr},
    {"push.s \"3\"\n neg.s.s mode=2", "ret.v", 3, nullptr},
    {"push.s \"x\"\n conv.s.b mode=1", "ret.b", 1, nullptr},
    {"push.s \" 7 \"\n conv.s.v mode=2", "ret.v", 7, nullptr},
    {"push.s \"7x\"\n conv.s.v mode=2", "ret.v", NAN, nullptr},
};

TEST_F(ObjectOperators, ConvertAndComputeAsECMAScriptDoes)
{
    std::string source;
    // Row i becomes entry "e" + i of one source, and the run loop rebuilds the name from the same
    // index, so both loops must walk the table alike.
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
        source += ".entry e" + std::to_string(i) + "\n " + kCases[i].code + "\n " + kCases[i].ret + "\n";
    Load(source.c_str());
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
        const OperatorCase& c = kCases[i];
        SCOPED_TRACE(c.code);
        ScriptValue result = Run(("e" + std::to_string(i)).c_str());
        // A row with text ignores number, which such rows leave at 0.
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(result), c.text);
        } else if (std::isnan(c.number)) {
            // NaN compares unequal to itself, so EXPECT_EQ would fail even on the right result.
            EXPECT_TRUE(std::isnan(result.real));
        } else {
            EXPECT_EQ(result.real, c.number);
        }
        ReleaseValue(&result);
    }
}

TEST_F(ObjectOperators, UnsetOperandsThrowReferenceErrors)
{
    struct ThrowCase {
        const char* code;
        const char* message;
    };
    const ThrowCase cases[] = {
        {"push.v unset.x\n push.d 1\n sub.d.v mode=1", "could not find variable before '-'"},
        {"push.d 1\n push.v unset.x\n sub.v.d mode=1", "could not find variable after '-'"},
        {"push.v unset.x\n push.d 1\n add.d.v mode=1", "could not find variable before '+' operator"},
        {"push.d 1\n push.v unset.x\n mul.v.d mode=1", "could not find lhs variable on multiply"},
        {"push.v unset.x\n not.v.v mode=1\n conv.b.v", "could not find lhs variable in logical not"},
        {"push.v unset.x\n conv.v.v mode=2", "could not find lhs variable on conv"},
    };
    std::string source;
    // The script goes on after the unhandled throw, so the stack has to balance: the first popz.v
    // drops the operator's result, the second drops "held", and the entry returns 0. Both pops
    // take a v, which is why "held" is converted first and the logical-not row ends in conv.b.v.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        source += ".entry e" + std::to_string(i) + "\n push.s \"held\"\n conv.s.v\n " + cases[i].code +
                  "\n popz.v\n popz.v\n push.i.i 0\n conv.i.v\n ret.v\n";
    Load(source.c_str());
    // Scripts of the object runtime read unset variables as unset values
    // (collection is on whenever the runtime is).
    GC_SetEnabled(true);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(cases[i].code);
        ErrorGuard guard;  // no handler: the search reports (silently here)
        Run(("e" + std::to_string(i)).c_str());
        EXPECT_EQ(ThrownMember("name"), "ReferenceError");
        EXPECT_EQ(ThrownMember("message"), cases[i].message);
    }
    // Turned off by hand, as JSTest::TearDown makes no matching GC_SetEnabled call.
    GC_SetEnabled(false);
}

// An object whose valueOf and toString give no primitive does not convert.
void ReturnsObject(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    result->obj = self;
    result->kind = KIND_OBJECT;
}

TEST_F(ObjectOperators, ValuesThatDoNotConvertThrowTypeErrors)
{
    NBObjectBase* stubborn = NewObject();
    ScriptValue method;
    // The same function object is reached two ways: through the pointer to set its native routine,
    // and through method to store it as a member.
    CScriptRef* function = JS_NewFunctionObject(&method);
    function->m_nativeRoutine = ReturnsObject;
    // Both names must be overridden on the object itself. ECMAScript tries the second method when
    // the first returns an object, so an inherited toString could still supply a primitive.
    stubborn->AddMemberValue("valueOf", &method, 6);
    stubborn->AddMemberValue("toString", &method, 6);
    Load(R"(
.entry sub_left args=1
    push.v arg.#0
    push.d 1
    sub.d.v mode=1
    ret.v
.entry add_right args=1
    push.d 1
    push.v arg.#0
    add.v.d mode=1
    ret.v
.entry shr_right args=1
    push.d 1
    push.v arg.#0
    shr.v.d mode=129
    ret.v
)");
    const struct {
        const char* entry;
        const char* message;
    } cases[] = {
        {"sub_left", "Could not convert left-hand-side of subtraction operator to a number"},
        {"add_right", "Could not convert right-hand-side of add operator to a primitive"},
        {"shr_right", "DoShr - could not convert rhs expr to a number #1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ErrorGuard guard;
        Run(c.entry, {ObjectValue(stubborn)});
        EXPECT_EQ(ThrownMember("name"), "TypeError");
        EXPECT_EQ(ThrownMember("message"), c.message);
    }
}

TEST_F(ObjectOperators, AThrowingOperatorIsCaughtByTheScript)
{
    // The hook receives the address of caught, and the throw happens with "below" still on the
    // stack. At caught, each popz.v drops the result of the call before it, so ret.v returns the
    // value lying underneath, which must be the thrown error.
    Load(WithIds(R"(
.entry main
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call.i {try_hook} 2
    popz.v
    push.s "below"
    conv.s.v
    push.v unset.x
    push.d 1
    sub.d.v mode=1
    popz.v
    popz.v
    push.i.i 0
    conv.i.v
    ret.v
caught:
    call.i {try_unhook} 0
    popz.v
    call.i {finish_catch} 0
    popz.v
    ret.v
)")
             .c_str());
    GC_SetEnabled(true);
    ScriptValue result = Run("main");
    GC_SetEnabled(false);
    // Had the throw not reached caught, the script would have returned the number 0. The check is
    // fatal because the next lines read result.obj.
    ASSERT_EQ(result.Kind(), KIND_OBJECT);
    ScriptValue message;
    JS_GetProperty(result.obj, &message, "message");
    EXPECT_EQ(TextOf(message), "could not find variable before '-'");
}

TEST_F(ObjectOperators, WithoutTheRuntimeTheModesAreNotAvailable)
{
    // Undoes the installation made in SetUp, so even two plain numbers cannot be added in mode 1.
    g_JsServices = JsServices{};
    Load("push.d 1\n push.d 2\n add.d.d mode=1\n ret.v\n");
    ErrorGuard guard;
    Run("main");
    EXPECT_NE(guard.Take().find("DoAdd :: mode 1 of the script object runtime is not available"), std::string::npos);
}

}  // namespace
