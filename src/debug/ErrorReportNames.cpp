// The error report's name lookups (see ErrorReportNames.h).
#include "debug/ErrorReportNames.h"

#include "vm/GameObject.h"
#include "debug/EventNames.h"
#include "vm/RuntimeError.h"

// Gathers two fixed lookups, for events and objects, and the caller's two, for rooms and time
// lines, into one record that a single call installs.
void ErrorReportNames_Install(const char* (*roomName)(int32_t index), const char* (*timelineName)(int32_t index))
{
    ErrorNameLookups lookups = {};
    lookups.eventName = Event_GetDebugName;
    lookups.objectName = Object_GetName;
    lookups.roomName = roomName;
    lookups.timelineName = timelineName;
    RuntimeError_SetNameLookups(lookups);
}
