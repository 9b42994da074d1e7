// The room layer's services record (see RoomServices.h).
#include "room/RoomServices.h"

RoomServices g_RoomServices;
