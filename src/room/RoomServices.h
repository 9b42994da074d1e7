// What the room layer asks of the layers above it: the input layer's part
// in room changes (clearing the input when the game starts in its first
// room, releasing the virtual keys when a room ends) and in saved games (the
// virtual keys' section), the window's cursor, the text drawing state that
// game start and end set and the back buffer's size for a room's views. The
// start-up driver fills the record once (platform/Services.h); a slot a test
// leaves empty does nothing.
//
// Main thread only.
#pragma once

class IBuffer;

struct RoomServices {
    void (*clearInput)() = nullptr;
    void (*roomEnded)() = nullptr;
    // The virtual keys' section of a saved game; loading changes nothing
    // and answers false for a section that is not sound.
    void (*saveVirtualKeys)(IBuffer* buffer) = nullptr;
    bool (*loadVirtualKeys)(IBuffer* buffer) = nullptr;
    // The window's cursor kind (0 the arrow, -1 none).
    void (*setCursor)(int kind) = nullptr;
    // The default font, left and top alignment, black and opaque.
    void (*resetTextState)() = nullptr;
    // The back buffer sized for the current room's views (room start).
    void (*resizeForViews)() = nullptr;
};
extern RoomServices g_RoomServices;
