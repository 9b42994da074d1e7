// The room built-ins the game's code calls on room records by index: whether
// a room exists, and a room's view settings (views on or off, a view's port,
// a view's camera), which take effect when the room next starts. A missing
// room or a view slot outside 0 to 7 changes nothing. Each reads only the
// arguments its caller passed: with fewer than it takes it does nothing.
// Main thread only.
#pragma once

// Registers room_exists, room_set_viewport, room_set_view_enabled and
// room_set_camera, in this order.
void Function_RoomAsset_Init();
