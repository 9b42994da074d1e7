// The headless crash handler: a fault prints the script call stack and the
// running built-in, and the process ends with exit code 1.
#include "platform/HeadlessCrash.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "vm/BuiltinFunction.h"
#include "vm/CallStack.h"
#include "vm/VMInterpreter.h"

namespace {

// Forks a child for each test that installs the crash handlers and then faults, so that the crash
// ends the child and not the test program. The child's standard output goes through a pipe, and
// the parent gathers it with the exit code into an Outcome. The fault functions first set up the
// state the handler reports: the CallStackScope entries and VM_CurrentBuiltin. The tests compare
// that report with the expected text.
struct Outcome {
    int exitCode;
    std::string output;
};

// Runs fault() in a child whose standard output is captured.
Outcome RunFaultingChild(void (*fault)())
{
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        HeadlessCrash_InstallHandlers();
        fault();
        // Reached if fault() returns, and 99 tells that case from the handler's 1. _exit also
        // keeps the child from going on into the parent's remaining tests.
        _exit(99);
    }
    // The parent's copy of the write end must go, or the read loop below would never see the end
    // of the output.
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    ssize_t got;
    // Reading to the end before waitpid keeps a child with much output from blocking on a full
    // pipe while the parent waits for it.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which fails the tests' check for 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

char g_builtinName[] = "show_message";
BuiltinFunction g_builtin{g_builtinName, nullptr, 1, 0};

void FaultInsideAScript()
{
    // The event is entered first and the script second, so the report, innermost first, names the
    // script above the event.
    CallStackScope event("gml_Object_obj_player_Step_0", 12);
    CallStackScope script("gml_Script_move_player", 3);
    VM_CurrentBuiltin = &g_builtin;
    raise(SIGSEGV);
}

void FaultOutsideScripts()
{
    VM_CurrentBuiltin = nullptr;
    raise(SIGFPE);
}

// Called through a volatile pointer so the compiler keeps every frame of the
// endless recursion.
int Recurse(int depth);
int (*volatile g_recurse)(int) = Recurse;

int Recurse(int depth)
{
    // The volatile array makes each call use real stack, and adding frame[0] after the call keeps
    // it from becoming a loop.
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    return g_recurse(depth + 1) + frame[0];
}

void ExhaustTheStack()
{
    CallStackScope script("gml_Script_recurse", 1);
    VM_CurrentBuiltin = nullptr;
    Recurse(0);
}

TEST(HeadlessCrashTest, FaultPrintsTheScriptStackAndExitsWithOne)
{
    const Outcome outcome = RunFaultingChild(FaultInsideAScript);
    EXPECT_EQ(outcome.exitCode, 1);
    // The code is the signal number in hex: SIGSEGV is 11, so 0000000b. The text stops at "0x"
    // because the address after it can vary.
    const std::string expectedStart = "\nException detected during headless!\n"
                                      "VTL stack frame is!\n"
                                      "gml_Script_move_player\n"
                                      "gml_Object_obj_player_Step_0\n"
                                      "Failing function is\n"
                                      "show_message\n"
                                      "Exception happened code=0000000b address=0x";
    EXPECT_EQ(outcome.output.substr(0, expectedStart.size()), expectedStart);
}

TEST(HeadlessCrashTest, FaultWithNothingRunning)
{
    const Outcome outcome = RunFaultingChild(FaultOutsideScripts);
    EXPECT_EQ(outcome.exitCode, 1);
    // With no scope open and no built-in set, both headings stand with nothing below them.
    const std::string expectedStart = "\nException detected during headless!\n"
                                      "VTL stack frame is!\n"
                                      "Failing function is\n"
                                      "Exception happened code=00000008 address=0x";
    EXPECT_EQ(outcome.output.substr(0, expectedStart.size()), expectedStart);
}

// The handler runs on its own stack, so running out of stack is reported
// too.
TEST(HeadlessCrashTest, StackExhaustionIsReported)
{
    const Outcome outcome = RunFaultingChild(ExhaustTheStack);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.output.find("VTL stack frame is!\ngml_Script_recurse\n"), std::string::npos) << outcome.output;
}

}  // namespace
