// Headless crash handlers (see HeadlessCrash.h).
#include "platform/HeadlessCrash.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "vm/BuiltinFunction.h"
#include "vm/CallStack.h"
#include "vm/VMInterpreter.h"

namespace {

// Reports a fatal signal on standard output and ends the process. Installation points five signals
// at one handler and names this buffer as the stack it runs on, so it can work when the normal
// stack is used up. The handler walks the script call chain from its top, names the running
// built-in, then prints the signal number and the address. Its text goes through two small writers
// that need neither heap nor stdio, since those may be in a broken state or locked when the signal
// arrives.
alignas(16) char s_signalStack[64 * 1024];

void Write(const char* text)
{
    size_t length = strlen(text);
    // The system may accept just part of the text, so the rest is sent again until done; an error
    // or zero gives up.
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Writes value as hexadecimal, at least minDigits digits.
void WriteHex(uint64_t value, int minDigits)
{
    // Digits come out lowest first and are reversed below: 11 with minDigits 8 prints 0000000b.
    // Sixteen digits hold any 64-bit value, plus the terminator.
    char digits[17];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 16);
    while (count < minDigits && count < 16)
        digits[count++] = '0';
    char text[17];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    text[count] = '\0';
    Write(text);
}

void OnFault(int signal, siginfo_t* info, void* /*context*/)
{
    Write("\nException detected during headless!\n");
    Write("VTL stack frame is!\n");
    for (const CallStackFrame* frame = CallStackTop; frame != nullptr; frame = frame->previous) {
        if (frame->name != nullptr) {
            Write(frame->name);
            Write("\n");
        }
    }
    Write("Failing function is\n");
    if (VM_CurrentBuiltin != nullptr && VM_CurrentBuiltin->name != nullptr) {
        Write(VM_CurrentBuiltin->name);
        Write("\n");
    }
    Write("Exception happened code=");
    WriteHex(static_cast<uint32_t>(signal), 8);
    Write(" address=0x");
    WriteHex(reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr), 16);
    Write("\n");
    // Unlike exit, this runs no atexit handlers or static destructors, which could fault again on
    // damaged state.
    _exit(1);
}

}  // namespace

void HeadlessCrash_InstallHandlers()
{
    stack_t stack{};
    stack.ss_sp = s_signalStack;
    stack.ss_size = sizeof s_signalStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // SA_SIGINFO selects the three-argument handler that receives the address; without SA_ONSTACK
    // the stack given above would go unused.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}
