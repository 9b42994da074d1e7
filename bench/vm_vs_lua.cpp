// The interpreter on four small programs that bench/vm_vs_lua.lua writes again
// in Lua: a counting loop summing 1..5*10^7, recursive fib(35) through script
// calls, a 10^5-character string built by concatenation, and a 10^6-element
// array filled and summed 16 times over. Each runs long enough (a few tenths
// of a second on either side) for the CPU clock to measure it. Each program is assembled, bound and run in-process;
// only the run is timed, in process CPU seconds like Lua's os.clock.
//
// Usage: vm_vs_lua CASE   (loop, fib, concat, array; prints the seconds)
//        vm_vs_lua        (every case, one line each)
// bench/vm_vs_lua.sh runs both sides and prints the medians.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "AssembledScripts.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

// Locals are variables holding numbers, as compiled game code keeps them.
// Local names share one numbering across the entries, so each entry has
// room for all of them.
const char kPrograms[] = R"(
.entry loop locals=8
    push.i.i 0
    pop.v.i local.sum
    push.i.i 1
    pop.v.i local.i
loop_test:
    push.l.v local.i
    push.i 50000000
    set.i.v le
    bf loop_done
    push.l.v local.sum
    push.l.v local.i
    add.v.v
    pop.v.v local.sum
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b loop_test
loop_done:
    push.l.v local.sum
    ret.v

.entry fib args=1
    push.v arg.#0
    push.i.i 2
    set.i.v lt
    bf fib_recurse
    push.v arg.#0
    ret.v
fib_recurse:
    push.v arg.#0
    push.i.i 1
    sub.i.v
    call.i fib 1
    push.v arg.#0
    push.i.i 2
    sub.i.v
    call.i fib 1
    add.v.v
    ret.v

.entry fib35
    push.i.i 35
    conv.i.v
    call.i fib 1
    ret.v

.entry concat locals=8
    push.s ""
    conv.s.v
    pop.v.v local.s
    push.i.i 0
    pop.v.i local.i
concat_test:
    push.l.v local.i
    push.i 100000
    set.i.v lt
    bf concat_done
    push.l.v local.s
    push.s "x"
    add.s.v
    pop.v.v local.s
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b concat_test
concat_done:
    push.l.v local.s
    ret.v

.entry array locals=8
    push.i.i 0
    pop.v.i local.total
    push.i.i 1
    pop.v.i local.r
round_test:
    push.l.v local.r
    push.i.i 16
    set.i.v le
    bf rounds_done
    push.i.i 1
    pop.v.i local.i
fill_test:
    push.l.v local.i
    push.i 1000000
    set.i.v le
    bf fill_done
    push.l.v local.i
    push.l.v local.i
    conv.v.i
    pop.v.v local.a[]
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b fill_test
fill_done:
    push.i.i 1
    pop.v.i local.i
sum_test:
    push.l.v local.i
    push.i 1000000
    set.i.v le
    bf sum_done
    push.l.v local.total
    push.l.v local.i
    conv.v.i
    push.v local.a[]
    add.v.v
    pop.v.v local.total
    push.l.v local.i
    push.i.i 1
    add.i.v
    pop.v.v local.i
    b sum_test
sum_done:
    push.l.v local.r
    push.i.i 1
    add.i.v
    pop.v.v local.r
    b round_test
rounds_done:
    push.l.v local.total
    ret.v
)";

struct Case {
    const char* name;
    const char* entry;
};
const Case kCases[] = {{"loop", "loop"}, {"fib", "fib35"}, {"concat", "concat"}, {"array", "array"}};

// Runs the entry once; the seconds it took, or -1 when it did not give the
// expected result.
double TimeEntry(int32_t scriptIndex, const char* name)
{
    CCode* code = Script_Get(scriptIndex)->GetCode();
    ScriptValue result;
    const double start = CpuSeconds();
    RunCode(code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    const double seconds = CpuSeconds() - start;
    bool right = false;
    if (strcmp(name, "loop") == 0)
        right = result.Kind() == KIND_NUMBER && result.real == 1250000025000000.0;
    else if (strcmp(name, "fib") == 0)
        right = result.Kind() == KIND_NUMBER && result.real == 9227465.0;
    else if (strcmp(name, "concat") == 0)
        right = result.Kind() == KIND_STRING && result.str != nullptr && result.str->Length() == 100000;
    else
        right = result.Kind() == KIND_NUMBER && result.real == 8000008000000.0;
    ReleaseValue(&result);
    return right ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_Init();
    Variables_CreateGlobal(8);

    AssembledScripts scripts;
    if (!scripts.Load(kPrograms))
        return 1;

    int status = 0;
    for (const Case& c : kCases) {
        if (argc > 1 && strcmp(argv[1], c.name) != 0)
            continue;
        const double seconds = TimeEntry(scripts.Index(c.entry), c.name);
        if (seconds < 0) {
            fprintf(stderr, "%s: wrong result\n", c.name);
            status = 1;
            continue;
        }
        if (argc > 1)
            printf("%.6f\n", seconds);
        else
            printf("%-8s %.6f\n", c.name, seconds);
    }
    Script_FreeAll();
    Variables_FreeGlobal();
    return status;
}
