// The virtual machine's services record and its stand-ins (see
// VmServices.h).
#include "vm/VmServices.h"

#include <cstdlib>

#include "vm/RoomState.h"

// Supplies the record's fallback routines, which return fixed answers except the two that end the
// game, through NewRoom or exit.
VmServices g_VmServices;

const char* VmServices_UnknownEvent(int, int)
{
    return "<Unknown Event>";
}

const char* VmServices_Undefined(int)
{
    return "<undefined>";
}

void VmServices_PendingGameEnd()
{
    // Only stores the request, so the caller runs on.
    NewRoom = ROOM_END_GAME;
}

void VmServices_ExitAtOnce(int code)
{
    // Static destructors run, but locals of the calling functions are not destroyed.
    exit(code);
}

int32_t VmServices_DefaultRoomSpeed()
{
    return 30;
}

int VmServices_NoExtension(const char*)
{
    return -1;
}
