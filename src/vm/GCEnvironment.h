// The collector's settings a run takes from the environment, so that the
// same game can be run at several: FARVANE_GC_TICK_BUDGET_US, a tick's time
// budget in microseconds (0 and above; anything else leaves the default).
#pragma once

// Reads the settings given; called once the game's data has enabled the
// collector.
void GCEnvironment_Read();
