// What the room layer asks of the layers above it: the input layer's part
// in room changes (clearing the input when the game starts in its first
// room, releasing the virtual keys when a room ends). The start-up driver
// fills the record once (platform/Services.h); a slot a test leaves empty
// does nothing.
//
// Main thread only.
#pragma once

struct RoomServices {
    void (*clearInput)() = nullptr;
    void (*roomEnded)() = nullptr;
};
extern RoomServices g_RoomServices;
