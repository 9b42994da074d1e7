// What the room layer asks of the layers above it: the input layer's part
// in room changes (clearing the input when the game starts in its first
// room, releasing the virtual keys when a room ends), the particle systems'
// (taken off the layers of a room that ends, put on those of a room that
// starts) and in saved games (the
// virtual keys' section), the window's cursor, the text drawing state that
// game start and end set and the back buffer's size for a room's views. The
// start-up driver fills the record once (platform/Services.h); a slot's
// stand-in (a test's) does nothing, and a saved game's virtual-key section
// is then left unread.
//
// Main thread only.
#pragma once

#include "vm/ServicesRecord.h"

class IBuffer;

// The stand-in of loadVirtualKeys: the section is not read, and counts as
// sound.
bool RoomServices_SkipVirtualKeys(IBuffer* buffer);

// The stand-in of the extension runners: there is nothing to run, and the
// game goes on.
bool RoomServices_NoExtensions();

struct RoomServices {
    void (*clearInput)() = ServicesSlot_Nothing;
    void (*roomEnded)() = ServicesSlot_Nothing;
    // After the layers of a starting room are resolved.
    void (*roomStarted)() = ServicesSlot_Nothing;
    // The virtual keys' section of a saved game; loading changes nothing
    // and answers false for a section that is not sound.
    void (*saveVirtualKeys)(IBuffer* buffer) = ServicesSlot_Nothing;
    bool (*loadVirtualKeys)(IBuffer* buffer) = RoomServices_SkipVirtualKeys;
    // The window's cursor kind (0 the arrow, -1 none).
    void (*setCursor)(int kind) = ServicesSlot_Nothing;
    // The default font, left and top alignment, black and opaque.
    void (*resetTextState)() = ServicesSlot_Nothing;
    // The back buffer sized for the current room's views (room start).
    void (*resizeForViews)() = ServicesSlot_Nothing;
    // The extensions' initialisation functions at game start (before the
    // first room) and their finalisation functions at game end (after the
    // rooms ended); false stops the rest of the start or end.
    bool (*runExtensionInit)() = RoomServices_NoExtensions;
    bool (*runExtensionFinal)() = RoomServices_NoExtensions;
};
#define ROOM_SERVICES_SLOTS(X)                                                                                         \
    X(clearInput)                                                                                                      \
    X(roomEnded)                                                                                                       \
    X(roomStarted)                                                                                                     \
    X(saveVirtualKeys)                                                                                                 \
    X(loadVirtualKeys)                                                                                                 \
    X(setCursor)                                                                                                       \
    X(resetTextState)                                                                                                  \
    X(resizeForViews)                                                                                                  \
    X(runExtensionInit)                                                                                                \
    X(runExtensionFinal)
SERVICES_RECORD_LISTED(RoomServices, ROOM_SERVICES_SLOTS)
extern RoomServices g_RoomServices;
