// What the data layer asks of the layers above it, in one record: the rooms
// of the room table (read, made, copied and deleted by the room layer, which
// owns the class), the reset and the mark of the version-2 cameras around
// the rooms' reading, whether a perspective camera is active
// (sprite culling), the options file's switches that belong to the
// platform, the registration of every built-in group once the header is
// known, the message box of the load's messages, and a surface's pixels for the sprites and backgrounds grabbed from
// it, the HTTP download of images and the skeleton sprites' instance events. The start-up driver fills the record once
// (platform/Services.h) and reports a slot left at its stand-in there; a stand-in (a test's) does nothing (keeps no
// room, makes none, answers no perspective and no pixels).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

class CInstance;
class CRoom;
struct ImageDownload;
struct IniFile;

// The room reader's stand-in: below the room layer (a test's) the record is
// read as sound and no room is kept.
bool DataServices_KeepNoRoom(uint32_t record, int32_t index, CRoom** room);

// The stand-in of the extension slots: nothing is read or prepared, and
// both count as done.
bool DataServices_NoExtensions();
bool DataServices_SkipExtensions(uint32_t payload, uint32_t length);

// The stand-in of the room speed: 30, as without a room.

struct DataServices {
    // A room read from its record at a file offset (index names it in
    // messages) into *room, false, with the load's failure kept, for a
    // damaged record; a room with that name, empty for a null source, else a
    // copy of the source with or without its instances; and the end of a
    // room.
    bool (*loadRoom)(uint32_t record, int32_t index, CRoom** room) = DataServices_KeepNoRoom;
    CRoom* (*makeRoom)(const CRoom* source, bool withInstances, const char* name) = ServicesSlot_Nothing;
    void (*deleteRoom)(CRoom* room) = ServicesSlot_Nothing;
    // Version-2 cameras: the reset before the chunks are read and the mark
    // after the rooms are.
    void (*resetCameras)() = ServicesSlot_Nothing;
    void (*roomsRead)() = ServicesSlot_Nothing;
    // Whether a perspective camera of the version-2 runtime is active.
    bool (*perspectiveCameraActive)() = ServicesSlot_Nothing;
    // The options file: its "Windows" section; "Debug" with a non-zero
    // value (as "-debug"); "Trace" on or off (as "-trace").
    void (*readWindowsOptions)(const IniFile* file) = ServicesSlot_Nothing;
    // The options file's virtual buttons, added to the input layer's keys.
    void (*loadVirtualButtons)(const IniFile* file) = ServicesSlot_Nothing;
    void (*debugFromOptions)() = ServicesSlot_Nothing;
    void (*traceFromOptions)(bool on) = ServicesSlot_Nothing;
    // Registers every built-in function group; the header pre-pass calls it
    // for every header chunk, once the version-2 flag is known.
    void (*registerBuiltins)() = ServicesSlot_Nothing;
    // A load's message in a message box; false when none could be shown.
    bool (*showMessage)(const char* text) = ServicesSlot_Nothing;
    // A surface's rectangle as width x height pixels 0xAABBGGRR in a new
    // block (MemFree), or null.
    uint32_t* (*readSurfaceRect)(int32_t surface, int x, int y, int width, int height) = ServicesSlot_Nothing;
    // Starts an HTTP GET of the address whose completion and clean-up are
    // ImageDownload_Complete and ImageDownload_Free; false when it cannot
    // start (the caller keeps the record then).
    bool (*httpGetImage)(const char* url, ImageDownload* download) = ServicesSlot_Nothing;
    // The extension packages: the "EXTN" chunk read (false for a damaged
    // one, with the load's failure kept) and, as the first preparation step,
    // their functions defined.
    bool (*readExtensions)(uint32_t payload, uint32_t length) = DataServices_SkipExtensions;
    bool (*prepareExtensions)() = DataServices_NoExtensions;
    // A skeleton sprite's instance event (subtype 58, the animation update,
    // or 59, an animation event) performed on the instance as self and
    // other, with event_data reading map while it runs (-1: left as it is).
    // Posing runs it in the middle of a pose (data/SkeletonInstance.h), so
    // it cannot wait for a pass above.
    void (*performSkeletonEvent)(CInstance* instance, int32_t subtype, int32_t map) = ServicesSlot_Nothing;
};
#define DATA_SERVICES_SLOTS(X)                                                                                         \
    X(loadRoom)                                                                                                        \
    X(makeRoom)                                                                                                        \
    X(deleteRoom)                                                                                                      \
    X(resetCameras)                                                                                                    \
    X(roomsRead)                                                                                                       \
    X(perspectiveCameraActive)                                                                                         \
    X(readWindowsOptions)                                                                                              \
    X(loadVirtualButtons)                                                                                              \
    X(debugFromOptions)                                                                                                \
    X(traceFromOptions)                                                                                                \
    X(registerBuiltins)                                                                                                \
    X(showMessage)                                                                                                     \
    X(readSurfaceRect)                                                                                                 \
    X(httpGetImage)                                                                                                    \
    X(readExtensions)                                                                                                  \
    X(prepareExtensions)                                                                                               \
    X(performSkeletonEvent)
SERVICES_RECORD_LISTED(DataServices, DATA_SERVICES_SLOTS)
extern DataServices g_DataServices;
