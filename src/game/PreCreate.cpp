// Every object's pre-create event hands on to its parent's.
#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "instance/EventFunctions.h"

#define GAME_DEFINE_PRECREATE(object)                               \
    GAME_EVENT_ROUTINE(object, PreCreate_0)                         \
    {                                                               \
        GameFrame frame("vtl_Object_" #object "_PreCreate_0");      \
        frame.Line(1);                                              \
        Direct_event_inherited(self, other);                        \
    }
GAME_OBJECTS(GAME_DEFINE_PRECREATE)
#undef GAME_DEFINE_PRECREATE
