// Programs and documents (see Execute.h).
#include "host/Execute.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/HostSignal.h"

extern char** environ;

namespace {

// Programs started without waiting: reaped by the next start once they have
// ended, so none lingers as a zombie for long.
std::vector<pid_t> s_running;

void ReapEnded()
{
    for (size_t i = 0; i < s_running.size();) {
        int status = 0;
        if (waitpid(s_running[i], &status, WNOHANG) != 0) {
            s_running[i] = s_running.back();
            s_running.pop_back();
        } else {
            ++i;
        }
    }
}

bool Spawn(const std::vector<std::string>& words, pid_t* pid)
{
    ReapEnded();
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(pid, argv[0], nullptr, HostSignal_ChildAttributes(), argv.data(), environ) == 0;
}

// The span between two looks at a waited-for program.
constexpr useconds_t kLookMicroseconds = 50 * 1000;
// The looks a program asked to end (SIGTERM) has before it is killed: three
// seconds, inside the five of grace of the game code that waits for it.
constexpr int kStopLooks = 60;

// Whether the program has ended. It is left unreaped, so its id cannot be
// reused before Reap.
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return true;
    }
    return info.si_pid == pid;
}

void Reap(pid_t pid)
{
    HostSignal_SetWaitedChild(0);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The runner is asked to end, so is the program: SIGTERM, and SIGKILL when
// it has not ended after kStopLooks.
void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int look = 0; look < kStopLooks && !HasEnded(pid); ++look)
        usleep(kLookMicroseconds);
    if (!HasEnded(pid))
        kill(pid, SIGKILL);
}

// Waits for the program's end, pumping, as a modal wait: an end signal ends
// the wait and the program. The program is reaped either way.
void WaitFor(pid_t pid, void (*pump)())
{
    HostSignal_SetWaitedChild(pid);
    while (!HasEnded(pid) && HostSignal_Received() == 0) {
        if (pump != nullptr)
            pump();
        usleep(kLookMicroseconds);
    }
    if (!HasEnded(pid))
        Stop(pid);
    Reap(pid);
}

}  // namespace

std::vector<std::string> ExecuteProgram_SplitArguments(const char* arguments)
{
    std::vector<std::string> words;
    if (arguments == nullptr)
        return words;
    const char* at = arguments;
    while (*at != '\0') {
        while (isspace(static_cast<unsigned char>(*at)))
            ++at;
        if (*at == '\0')
            break;
        std::string word;
        bool quoted = false;
        while (*at != '\0' && (quoted || !isspace(static_cast<unsigned char>(*at)))) {
            if (*at == '"')
                quoted = !quoted;
            else
                word += *at;
            ++at;
        }
        words.push_back(word);
    }
    return words;
}

bool ExecuteProgram(const char* program, const char* arguments, bool wait, void (*pump)())
{
    if (program == nullptr || program[0] == '\0')
        return false;
    // A wait an end signal has come before answers at once: the program
    // would only be stopped again.
    if (wait && HostSignal_Received() != 0)
        return true;
    std::vector<std::string> words = {program};
    for (std::string& word : ExecuteProgram_SplitArguments(arguments))
        words.push_back(std::move(word));
    pid_t pid = 0;
    if (!Spawn(words, &pid))
        return false;
    if (!wait) {
        s_running.push_back(pid);
        return true;
    }
    WaitFor(pid, pump);
    return true;
}

bool ExecuteShell(const char* target)
{
    if (target == nullptr || target[0] == '\0')
        return false;
    pid_t pid = 0;
    if (!Spawn({"xdg-open", target}, &pid))
        return false;
    s_running.push_back(pid);
    return true;
}
