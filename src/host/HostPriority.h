// The process's scheduling priority, in the runtime's seven steps: -3 idle,
// -2 lowest, -1 below normal, 0 normal, 1 above normal, 2 highest, 3 time
// critical. Raising it above normal needs the system's permission; without
// it the priority stays as it was.
#pragma once

// The niceness a step stands for (any value outside -3..3 is normal).
int HostPriority_Niceness(int level);
// False when the system refused.
bool HostPriority_Set(int level);
