// The video stand-in's off-screen driver loads a system library at run time
// whose one start-up allocation is never released. That library is gone from
// the process map when the leak check runs, so the allocation's stack is
// only known to pass through SDL when it is unwound fully at allocation
// time. The whole-program tests start that driver in every test; the
// allocation is outside this program's code, so stacks through SDL are
// excused and nothing else.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\n";
}
