// The room globals (see RoomState.h).
#include "vm/RoomState.h"

int NewRoom = ROOM_NO_CHANGE;
int CurrentRoomIndex = -1;
