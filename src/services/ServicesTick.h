// The service layer's work once per step and at shutdown.
#pragma once

// Early in the step, right after the input update: the achievement cache's
// delivery step, then the pause signal.
void Services_Tick();
// At shutdown: the achievement cache written back.
void Services_Shutdown();
