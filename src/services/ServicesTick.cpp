// The per-step and shutdown service work (see ServicesTick.h). There is no
// advertising back end, so the step has no advertising work.
#include "services/ServicesTick.h"

#include "services/AchievementCache.h"
#include "services/PauseEvent.h"

void Services_Tick()
{
    AchievementCache_Flush();
    PauseEvent_Tick();
}

void Services_Shutdown()
{
    AchievementCache_Save();
    // A relaunch in this process starts again from the file.
    AchievementCache_Reset();
    PauseEvent_Reset();
}
