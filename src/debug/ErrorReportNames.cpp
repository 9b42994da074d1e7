// The error report's name lookups (see ErrorReportNames.h). Rooms and time
// lines keep the reporter's "<undefined>" until their asset tables exist.
#include "debug/ErrorReportNames.h"

#include "vm/GameObject.h"
#include "debug/EventNames.h"
#include "vm/RuntimeError.h"

void ErrorReportNames_Install()
{
    ErrorNameLookups lookups = {};
    lookups.eventName = Event_GetDebugName;
    lookups.objectName = Object_GetName;
    RuntimeError_SetNameLookups(lookups);
}
