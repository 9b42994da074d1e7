// The operating system's answers about itself (see HostSystem.h).
#include "host/HostSystem.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

// Answers four separate questions from the environment, uname, two files and the interface list;
// failure comes back as an empty string or false, with no error reported.
std::string HostSystem_LocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        // A variable set but empty counts as unset, so an empty LC_ALL still lets LANG decide.
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return "";
}

std::string HostSystem_Release()
{
    utsname names{};
    if (uname(&names) != 0)
        return "";
    return names.release;
}

std::string HostSystem_MachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        // An empty first line also moves on to the next path.
        if (in && std::getline(in, id) && !id.empty())
            return id;
    }
    return "";
}

bool HostSystem_NetworkUp()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address; reading its family would
        // dereference null.
        if (entry->ifa_addr == nullptr)
            continue;
        const int family = entry->ifa_addr->sa_family;
        const unsigned flags = entry->ifa_flags;
        up = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 &&
             (flags & IFF_LOOPBACK) == 0;
    }
    // A match ends the loop through its condition, not a return, so the list is always freed here.
    freeifaddrs(list);
    return up;
}
