// Process priority over the POSIX niceness (see HostPriority.h). Real-time
// scheduling is never asked for: a game in a busy loop at real-time priority
// can starve the whole machine.
#include "host/HostPriority.h"

#include <sys/resource.h>

int HostPriority_Niceness(int level)
{
    switch (level) {
    case -3:
        return 19;
    case -2:
        return 10;
    case -1:
        return 5;
    case 1:
        return -5;
    case 2:
        return -10;
    case 3:
        return -15;
    default:
        return 0;
    }
}

bool HostPriority_Set(int level)
{
    return setpriority(PRIO_PROCESS, 0, HostPriority_Niceness(level)) == 0;
}
