// Gives the run-time error report the readable names it cannot reach itself:
// the error reporter sits in the lowest library, below the event names of the
// diagnostics and the asset tables. The start-up driver calls this once,
// before the game runs any code, with the room and time line name lookups of
// the asset tables, which lie above this layer.
#pragma once

#include <cstdint>

// Installs the event and object name lookups and the given room and time
// line lookups (null: the report's "<undefined>") into the error report.
void ErrorReportNames_Install(const char* (*roomName)(int32_t index), const char* (*timelineName)(int32_t index));
