// The object runtime against Debian's Duktape on loops of 10^6 iterations: a
// property get (o.x summed), a property set (o.x = i), a method call
// (s += o.inc(i)), an array element get by key (s += a[3]) and set
// (a[3] = i), the same get and set on a frozen array (whose sets are
// refused), and the refused set on a frozen arguments object. Our side is
// bytecode run by the interpreter on objects of the object runtime, with
// collection on as a game that uses the runtime has it:
// the member reads and writes by name (target -9) and by key (-10) and the
// method call instruction; Duktape's side is the same loop in JavaScript.
// Each side runs each case five times; the medians of process CPU seconds
// and their ratio (ours over Duktape's) are printed.
//
// Usage: js_vs_duktape [CASE]   (get, set, call, iget, iset, fget, fset,
// faset; every case without one)
#include <duktape.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "AssembledScripts.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"
#include "js/JSInstall.h"
#include "js/JSInternalFunctions.h"
#include "js/JSObject.h"
#include "js/JSObjectConstructor.h"
#include "js/JSPrototypes.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/Script.h"
#include "vm/VMCalls.h"
#include "vm/VMInterpreter.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

constexpr int kRepeats = 5;

const char kPrograms[] = R"(
.entry get_loop locals=8 args=1
    push.i.i 0
    pop.v.i local.sum
    push.i.i 0
    pop.v.i local.i
get_test:
    push.l.v local.i
    push.i 1000000
    set.i.v lt
    bf get_done
    push.l.v local.sum
    push.v arg.#0
    push.v member.x
    add.v.v
    pop.v.v local.sum
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b get_test
get_done:
    push.l.v local.sum
    ret.v

.entry set_loop locals=8 args=1
    push.i.i 0
    pop.v.i local.i
set_test:
    push.l.v local.i
    push.i 1000000
    set.i.v lt
    bf set_done
    push.l.v local.i
    push.v arg.#0
    pop.v.v member.x
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b set_test
set_done:
    push.v arg.#0
    push.v member.x
    ret.v

.entry call_loop locals=8 args=2
    push.i.i 0
    pop.v.i local.sum
    push.i.i 0
    pop.v.i local.i
call_test:
    push.l.v local.i
    push.i 1000000
    set.i.v lt
    bf call_done
    push.l.v local.sum
    push.l.v local.i
    push.v arg.#0
    push.v arg.#1
    call.v 1
    add.v.v
    pop.v.v local.sum
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b call_test
call_done:
    push.l.v local.sum
    ret.v

.entry iget_loop locals=8 args=3
    push.i.i 0
    pop.v.i local.sum
    push.i.i 0
    pop.v.i local.i
iget_test:
    push.l.v local.i
    push.i 1000000
    set.i.v lt
    bf iget_done
    push.l.v local.sum
    push.i 3
    conv.i.v
    push.v arg.#2
    push.v keyed.#0
    add.v.v
    pop.v.v local.sum
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b iget_test
iget_done:
    push.l.v local.sum
    ret.v

.entry iset_loop locals=8 args=3
    push.i.i 0
    pop.v.i local.i
iset_test:
    push.l.v local.i
    push.i 1000000
    set.i.v lt
    bf iset_done
    push.l.v local.i
    push.i 3
    conv.i.v
    push.v arg.#2
    pop.v.v keyed.#0
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b iset_test
iset_done:
    push.i 3
    conv.i.v
    push.v arg.#2
    push.v keyed.#0
    ret.v

.entry inc args=1
    push.v arg.#0
    push.i.i 1
    add.i.v
    ret.v
)";

const char kDuktapeGet[] = "(function(){var o={x:1};var s=0;for(var i=0;i<1000000;i++){s+=o.x;}return s;})()";
const char kDuktapeSet[] = "(function(){var o={x:1};for(var i=0;i<1000000;i++){o.x=i;}return o.x;})()";
const char kDuktapeIndexGet[] = "(function(){var a=[0,1,2,1];var s=0;for(var i=0;i<1000000;i++){s+=a[3];}return s;})()";
const char kDuktapeIndexSet[] = "(function(){var a=[0,1,2,1];for(var i=0;i<1000000;i++){a[3]=i;}return a[3];})()";
const char kDuktapeFrozenGet[] =
    "(function(){var a=Object.freeze([0,1,2,1]);var s=0;for(var i=0;i<1000000;i++){s+=a[3];}return s;})()";
const char kDuktapeFrozenSet[] =
    "(function(){var a=Object.freeze([0,1,2,1]);for(var i=0;i<1000000;i++){a[3]=i;}return a[3];})()";
const char kDuktapeFrozenArgumentsSet[] = "(function(){var a=Object.freeze((function(){return arguments})(0,1,2,1));"
                                          "for(var i=0;i<1000000;i++){a[3]=i;}return a[3];})()";
const char kDuktapeCall[] = "(function(){var o={inc:function(a){return a+1;}};var s=0;"
                            "for(var i=0;i<1000000;i++){s+=o.inc(i);}return s;})()";

struct Case {
    const char* name;
    const char* entry;
    const char* duktape;
    double expected;
    int locked;  // the third argument: 0 the array, 1 the frozen array, 2 the frozen arguments object
};
const Case kCases[] = {
    {"get", "get_loop", kDuktapeGet, 1000000.0, 0},         {"set", "set_loop", kDuktapeSet, 999999.0, 0},
    {"call", "call_loop", kDuktapeCall, 500000500000.0, 0}, {"iget", "iget_loop", kDuktapeIndexGet, 1000000.0, 0},
    {"iset", "iset_loop", kDuktapeIndexSet, 999999.0, 0},   {"fget", "iget_loop", kDuktapeFrozenGet, 1000000.0, 1},
    {"fset", "iset_loop", kDuktapeFrozenSet, 1.0, 1},       {"faset", "iset_loop", kDuktapeFrozenArgumentsSet, 1.0, 2},
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of our side; -1 when the result is wrong.
double RunOurs(CCode* code, ScriptValue* args, int32_t argCount, double expected)
{
    ScriptValue result;
    const double start = CpuSeconds();
    RunCode(code, nullptr, nullptr, &result, nullptr, argCount, args, nullptr);
    const double seconds = CpuSeconds() - start;
    const bool right = result.Kind() == KIND_NUMBER && result.real == expected;
    ReleaseValue(&result);
    return right ? seconds : -1;
}

// One run of Duktape's side; -1 when the result is wrong.
double RunDuktape(const char* source, double expected)
{
    duk_context* context = duk_create_heap_default();
    const double start = CpuSeconds();
    const bool ok = duk_peval_string(context, source) == 0;
    const double seconds = CpuSeconds() - start;
    const bool right = ok && duk_get_number(context, -1) == expected;
    duk_destroy_heap(context);
    return right ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_Init();
    Variables_CreateGlobal(8);
    JS_InstallServices();
    JS_CreatePrototypes();

    AssembledScripts scripts;
    if (!scripts.Load(kPrograms))
        return 1;
    const int32_t incIndex = scripts.Index("inc");

    // The object with its property x and its method, as the runtime makes
    // them.
    ScriptValue args[3];
    NBObjectBase* object = JS_NewPlainObjectValue(&args[0]);
    object->AddMemberReal("x", 1, PROP_ATTRIBUTES);
    ScriptValue id;
    id.real = FUNCTION_ID_SCRIPT_BASE + incIndex;
    id.kind = KIND_NUMBER;
    F_JS_ScriptRef(&args[1], nullptr, nullptr, 1, &id);
    object->AddMemberValue("inc", &args[1], PROP_ATTRIBUTES);
    // The array [0, 1, 2, 1].
    ScriptValue elements[4];
    for (int i = 0; i < 4; ++i) {
        elements[i].real = i == 3 ? 1 : i;
        elements[i].kind = KIND_NUMBER;
    }
    F_JS_NewArray(&args[2], nullptr, nullptr, 4, elements);
    // The same arguments with a frozen [0, 1, 2, 1] as the array.
    ScriptValue frozenArgs[3] = {args[0], args[1], ScriptValue()};
    F_JS_NewArray(&frozenArgs[2], nullptr, nullptr, 4, elements);
    ScriptValue frozen;
    JS_ObjectFreeze(&frozen, nullptr, nullptr, 1, &frozenArgs[2]);
    // And with a frozen arguments object of a call given 0, 1, 2, 1.
    ScriptValue argumentsArgs[3] = {args[0], args[1], ScriptValue()};
    JS_CreateArgumentsObject(&argumentsArgs[2], nullptr, 4, elements, true);
    JS_ObjectFreeze(&frozen, nullptr, nullptr, 1, &argumentsArgs[2]);
    ScriptValue* const argumentSets[] = {args, frozenArgs, argumentsArgs};
    // A game that uses the object runtime runs with collection on.
    GC_SetEnabled(true);

    int status = 0;
    printf("%-6s %12s %12s %8s\n", "case", "ours (s)", "duktape (s)", "ratio");
    for (const Case& c : kCases) {
        if (argc > 1 && strcmp(argv[1], c.name) != 0)
            continue;
        CCode* code = Script_Get(scripts.Index(c.entry))->GetCode();
        std::vector<double> ours;
        std::vector<double> theirs;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            object->AddMemberReal("x", 1, PROP_ATTRIBUTES);
            JS_ElementStoreSet(JS_ElementStoreOf(args[2].obj), 3, &elements[3]);
            ours.push_back(RunOurs(code, argumentSets[c.locked], 3, c.expected));
            theirs.push_back(RunDuktape(c.duktape, c.expected));
        }
        const double a = Median(ours);
        const double b = Median(theirs);
        if (*std::min_element(ours.begin(), ours.end()) < 0 || *std::min_element(theirs.begin(), theirs.end()) < 0) {
            fprintf(stderr, "%s: wrong result\n", c.name);
            status = 1;
            continue;
        }
        printf("%-6s %12.6f %12.6f %7.2fx\n", c.name, a, b, a / b);
    }
    Script_FreeAll();
    Variables_FreeGlobal();
    return status;
}
