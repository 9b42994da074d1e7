// Gives the run-time error report the readable names it cannot reach itself:
// the error reporter sits in the lowest library, below the event names of the
// diagnostics and the asset tables. The start-up driver calls this once,
// before the game runs any code.
#pragma once

// Installs the event name and object name lookups into the error report.
void ErrorReportNames_Install();
