// The error context of the running code (see EventContext.h).
#include "vm/EventContext.h"

EventContext CurrentEventContext = {};
