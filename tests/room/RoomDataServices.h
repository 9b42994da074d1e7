// The data layer's room slots filled with the room layer's routines, as the
// start-up driver fills them, for every test that loads, adds or copies rooms
// without the platform (the room table keeps no room while they are empty);
// and emptied again, after the rooms they made are freed.
#pragma once

#include "data/DataServices.h"
#include "data/RoomTable.h"
#include "room/Camera.h"
#include "room/Room.h"

inline void FillRoomDataServices()
{
    g_DataServices.loadRoom = CRoom::LoadNew;
    g_DataServices.makeRoom = CRoom::MakeNew;
    g_DataServices.deleteRoom = CRoom::Destroy;
    g_DataServices.resetCameras = Camera_ResetForGameData;
    g_DataServices.roomsRead = Camera_RoomsRead;
}

inline void ClearRoomDataServices()
{
    Room_FreeAll();
    g_DataServices = DataServices();
}
