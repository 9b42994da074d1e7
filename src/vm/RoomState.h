// The room globals that code below the room layer reads and requests: the
// pending room change, carried out by the main loop after the frame, and the
// index of the room that is running.
//
// Main thread only.
#pragma once

// Values of NewRoom besides a room index.
enum : int {
    ROOM_NO_CHANGE = -1,
    ROOM_END_GAME = -100,
    ROOM_RESTART_GAME = -200,
    ROOM_LOAD_GAME = -300,
    ROOM_STOP_GAME = -400,
};

// The pending room change: ROOM_NO_CHANGE, a room index or one of the codes
// above.
extern int NewRoom;

// The index of the running room; -1 before the first room starts.
extern int CurrentRoomIndex;
