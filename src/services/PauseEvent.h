// The pause signal scripts read through os_is_paused: a window deactivation
// marks a pause as pending, and the next step's service work turns it into
// one whole step of "paused". Main thread only.
#pragma once

// The window was deactivated (the window procedure calls it).
void PauseEvent_Register();
// The step's part of the service work: pending becomes paused (with a line
// on the debug console), or a pause of the previous step ends.
void PauseEvent_Tick();
bool PauseEvent_IsPaused();
// Both flags clear (a new game run, tests).
void PauseEvent_Reset();
