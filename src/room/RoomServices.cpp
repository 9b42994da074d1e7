// The room layer's services record and its stand-in (see RoomServices.h).
#include "room/RoomServices.h"

RoomServices g_RoomServices;

bool RoomServices_SkipVirtualKeys(IBuffer*)
{
    return true;
}

bool RoomServices_NoExtensions()
{
    return true;
}
