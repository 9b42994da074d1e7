// The data layer's room slots filled with the room layer's routines, as the
// start-up driver fills them, for tests that load rooms with layers and
// cameras without the platform; and emptied again.
#pragma once

#include "data/DataServices.h"
#include "room/Camera.h"
#include "room/Layer.h"
#include "room/LayerLifecycle.h"

inline void FillRoomDataServices()
{
    g_DataServices.buildRoomLayers = Layer_BuildFromAsset;
    g_DataServices.copyRoomLayers = Layer_CopyFromRoom;
    g_DataServices.freeRoomLayers = Layer_RemoveAll;
    g_DataServices.cameraFromView = Camera_CreateFromView;
    g_DataServices.copyCamera = Camera_CopyForRoom;
    g_DataServices.resetCameras = Camera_ResetForGameData;
    g_DataServices.roomsRead = Camera_RoomsRead;
}

inline void ClearRoomDataServices()
{
    g_DataServices = DataServices();
}
