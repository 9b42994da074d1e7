// The end signals (see HostSignal.h).
#include "host/HostSignal.h"

#include <csignal>

namespace {

volatile sig_atomic_t s_received = 0;
bool s_closePosted = false;

// The first signal is the one the exit code names; more of them (a tool
// that sends to the process and to its group) change nothing.
void OnEndSignal(int number)
{
    if (s_received == 0)
        s_received = number;
}

}  // namespace

void HostSignal_Install()
{
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int HostSignal_Received()
{
    return s_received;
}

bool HostSignal_TakeClose()
{
    if (s_received == 0 || s_closePosted)
        return false;
    s_closePosted = true;
    return true;
}
