// What the data layer asks of the layers above it, in one record: the rooms
// of the room table (read, made, copied and deleted by the room layer, which
// owns the class), the reset and the mark of the version-2 cameras around
// the rooms' reading, whether a perspective camera is active
// (sprite culling), the options file's switches that belong to the
// platform, the registration of every built-in group once the header is
// known, and a surface's pixels for the sprites and backgrounds grabbed from
// it. The start-up driver fills the record once (platform/Services.h) and
// reports an empty slot there; a slot a test leaves empty does nothing (and
// makes no room, answers no perspective and no pixels).
//
// Main thread only.
#pragma once

#include <cstdint>

class CRoom;
struct IniFile;

struct DataServices {
    // A room read from its record at a file offset (index names it in
    // messages), null, with the load's failure kept, for a damaged record;
    // a room with that name, empty for a null source, else a copy of the
    // source with or without its instances; and the end of a room.
    CRoom* (*loadRoom)(uint32_t record, int32_t index) = nullptr;
    CRoom* (*makeRoom)(const CRoom* source, bool withInstances, const char* name) = nullptr;
    void (*deleteRoom)(CRoom* room) = nullptr;
    // Version-2 cameras: the reset before the chunks are read and the mark
    // after the rooms are.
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
