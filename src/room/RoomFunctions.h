// The room block of the resource built-ins: room assets by index queried and
// changed before they are entered (size, caption, colour, the eight legacy
// backgrounds, the eight views, creation-code text, instance and tile
// records). A change shows when the room next starts from its asset; the
// running room is a copy. A missing room or a background or view slot
// outside 0..7 makes a query give its default and a change do nothing.
// Main thread only.
#pragma once

// Registers the room rows in table order; room_set_view only for a version-1
// game, the viewport and camera rows only for a version-2 game.
void RoomFunctions_Register(bool version2);
