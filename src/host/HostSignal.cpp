// The end signals (see HostSignal.h).
#include "host/HostSignal.h"

#include <SDL.h>
#include <csignal>
#include <ctime>
#include <unistd.h>

#include "vm/GameEnd.h"

namespace {

// The seconds the code running at an end signal has to return.
constexpr unsigned kGraceSeconds = 5;
// A tool may send one request twice: timeout signals the process and then
// its process group. A signal this soon after the first is the same one.
constexpr long kRepeatMilliseconds = 250;

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t s_received = 0;
// The child a modal wait waits for (a pid_t, an int like sig_atomic_t).
volatile sig_atomic_t s_waitedChild = 0;
// When the first came; the handlers alone touch it, one at a time.
timespec s_firstAt{};

// The first signal is the one the exit code names; a second one, later than
// a repeat, ends the process at once.
void OnEndSignal(int number)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (s_received == 0) {
        s_firstAt = now;
        s_received = number;
        alarm(kGraceSeconds);
        return;
    }
    const long elapsed = (now.tv_sec - s_firstAt.tv_sec) * 1000L + (now.tv_nsec - s_firstAt.tv_nsec) / 1000000L;
    if (elapsed < kRepeatMilliseconds)
        return;
    if (s_waitedChild > 0)
        kill(s_waitedChild, SIGKILL);
    _exit(128 + number);
}

void OnGraceOver(int)
{
    GameCodeOverdue = s_received;
}

void Handle(int number, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    // One handler at a time: a second end signal waits until the first is
    // recorded.
    sigemptyset(&action.sa_mask);
    for (const int end : kEndSignals)
        sigaddset(&action.sa_mask, end);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

// Whether the signal was ignored when the process started.
bool InheritedIgnored(int number)
{
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void HostSignal_Install()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (const int end : kEndSignals) {
        if (end != SIGHUP || !InheritedIgnored(SIGHUP))
            Handle(end, OnEndSignal, 0);
    }
    Handle(SIGALRM, OnGraceOver, SA_RESTART);
    signal(SIGPIPE, SIG_IGN);
}

int HostSignal_Received()
{
    return s_received;
}

const posix_spawnattr_t* HostSignal_ChildAttributes()
{
    static const posix_spawnattr_t attributes = [] {
        posix_spawnattr_t made;
        posix_spawnattr_init(&made);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&made, &defaults);
        posix_spawnattr_setflags(&made, POSIX_SPAWN_SETSIGDEF);
        return made;
    }();
    return &attributes;
}

void HostSignal_StartGrace()
{
    // The alarm first: one still pending from the last grace cannot fire
    // after the flag is cleared.
    alarm(kGraceSeconds);
    GameCodeOverdue = 0;
}

void HostSignal_SetWaitedChild(pid_t child)
{
    s_waitedChild = child;
}
