// What the data layer asks of the layers above it, in one record: the room
// layer's part in room records (layers built, copied and freed; version-2
// cameras made, copied and reset), whether a perspective camera is active
// (sprite culling), the options file's switches that belong to the
// platform, the registration of every built-in group once the header is
// known, and a surface's pixels for the sprites and backgrounds grabbed from
// it. The start-up driver fills the record once (platform/Services.h) and
// reports an empty slot there; a slot a test leaves empty does nothing (and
// answers no camera, no perspective, no pixels).
//
// Main thread only.
#pragma once

#include <cstdint>

class CRoom;
struct IniFile;
struct RoomView;

struct DataServices {
    // Builds a version-2 room asset's layers from its layer list (a file
    // offset); false, with the load's failure kept, for a damaged list.
    bool (*buildRoomLayers)(CRoom* asset, uint32_t layerList) = nullptr;
    // Replaces a room's layers by copies of the source's.
    void (*copyRoomLayers)(CRoom* room, const CRoom* source) = nullptr;
    // Frees a room's layers and elements.
    void (*freeRoomLayers)(CRoom* room) = nullptr;
    // Version-2 cameras: one made from an asset's view (its id), a copy of
    // a camera for a running room (its id, -1 when the id names none), the
    // reset before the chunks are read and the mark after the rooms are.
    int32_t (*cameraFromView)(const RoomView& view) = nullptr;
    int32_t (*copyCamera)(int32_t id) = nullptr;
    void (*resetCameras)() = nullptr;
    void (*roomsRead)() = nullptr;
    // Whether a perspective camera of the version-2 runtime is active.
    bool (*perspectiveCameraActive)() = nullptr;
    // The options file: its "Windows" section; "Debug" with a non-zero
    // value (as "-debug"); "Trace" on or off (as "-trace").
    void (*readWindowsOptions)(const IniFile* file) = nullptr;
    void (*debugFromOptions)() = nullptr;
    void (*traceFromOptions)(bool on) = nullptr;
    // Registers every built-in function group; the header pre-pass calls it
    // for every header chunk, once the version-2 flag is known.
    void (*registerBuiltins)() = nullptr;
    // A surface's rectangle as width x height pixels 0xAABBGGRR in a new
    // block (MemFree), or null.
    uint32_t* (*readSurfaceRect)(int32_t surface, int x, int y, int width, int height) = nullptr;
};
extern DataServices g_DataServices;
