// Programs and documents (see Execute.h).
#include "host/Execute.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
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
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (pump != nullptr)
            pump();
        usleep(50 * 1000);
    }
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
