// The desktop's file chooser (see HostFileChooser.h).
#include "host/HostFileChooser.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <string>

#include "host/HostSignal.h"
#include "vm/ScriptString.h"

extern char** environ;

namespace {

// zenity's exit status when its dialog is closed without a choice.
constexpr int kChooserCancelled = 1;

// The chooser's output up to its end. What goes past the longest path with
// its line break is read and dropped (the answer is refused then), so the
// chooser never waits on a full pipe. An end signal stops the reading.
std::string ReadAnswer(int from)
{
    std::string answer;
    char buffer[1024];
    while (HostSignal_Received() == 0) {
        // A signal met between the look at it and a blocking read would
        // not interrupt the read: the wait is in short spans instead.
        pollfd ready{from, POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0)
            continue;
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return answer;
        if (answer.size() <= PATH_MAX)
            answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

// The chooser's exit status; -1 when it did not end by itself.
int WaitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

HostFileChoice HostFileChooser_Open(char** path)
{
    *path = nullptr;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return HOST_FILE_NO_CHOOSER;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made for the chooser's output stays open across its exec.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // Its own warnings (a desktop toolkit's, often dozens of lines) are not
    // the program's to print.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "zenity";
    char selection[] = "--file-selection";
    char* words[] = {program, selection, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, HostSignal_ChildAttributes(), words, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return HOST_FILE_NO_CHOOSER;
    }
    std::string answer = ReadAnswer(ends[0]);
    close(ends[0]);
    // The process is asked to end: so is the chooser, and nothing was chosen.
    if (HostSignal_Received() != 0) {
        kill(pid, SIGTERM);
        WaitForExit(pid);
        return HOST_FILE_CANCELLED;
    }
    const int status = WaitForExit(pid);
    if (status == kChooserCancelled)
        return HOST_FILE_CANCELLED;
    if (status != 0)
        return HOST_FILE_NO_CHOOSER;
    // One path on one line.
    if (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    if (answer.empty() || answer.size() >= PATH_MAX || answer.find('\0') != std::string::npos)
        return HOST_FILE_CANCELLED;
    *path = VM_StrDup(answer.c_str());
    return HOST_FILE_CHOSEN;
}
