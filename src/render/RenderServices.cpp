// The renderer's services record and its stand-in (see RenderServices.h).
#include "render/RenderServices.h"

#include "host/HostThread.h"

RenderServices g_RenderServices;

void RenderServices_SleepWait(int64_t microseconds)
{
    if (microseconds > 0)
        HostThread_Sleep((microseconds + 999) / 1000);
}
