// The address opener (see HostUrl.h): posix_spawnp of xdg-open, the child
// reaped by a detached thread so that none is left a zombie.
#include "host/HostUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <thread>

#include "console/Console.h"
#include "host/HostSignal.h"

extern char** environ;

namespace {

bool SpawnDetached(const char* const* argv)
{
    pid_t pid = 0;
    char* const* words = const_cast<char* const*>(argv);
    if (posix_spawnp(&pid, argv[0], nullptr, HostSignal_ChildAttributes(), words, environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        // An end signal interrupts the wait; the child is still reaped.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

HostSpawnFn Spawner = SpawnDetached;

bool HasScheme(const char* url, const char* scheme)
{
    size_t length = strlen(scheme);
    return strncasecmp(url, scheme, length) == 0;
}

}  // namespace

bool HostUrl_IsOpenable(const char* url)
{
    if (url == nullptr)
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p != 0; ++p) {
        if (*p < 0x20 || *p == 0x7F)
            return false;
    }
    return HasScheme(url, "http://") || HasScheme(url, "https://") || HasScheme(url, "mailto:");
}

int HostUrl_Open(const char* url)
{
    if (!HostUrl_IsOpenable(url)) {
        DebugConsole->Output("URL refused: only http, https and mailto addresses without control characters open\n");
        return 1;
    }
    const char* const argv[] = {"xdg-open", url, nullptr};
    if (!Spawner(argv)) {
        DebugConsole->Output("Could not start xdg-open for the URL\n");
        return 1;
    }
    return 0;
}

void HostUrl_SetSpawner(HostSpawnFn spawn)
{
    Spawner = spawn != nullptr ? spawn : SpawnDetached;
}
