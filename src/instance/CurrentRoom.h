// The running room as the event passes see it: its size, views and
// persistence, read through its settings (Room_Settings, data/RoomTable.h). The
// room layer sets it when it switches rooms (SetCurrentRoom).
#pragma once

class CRoom;

// The running room, or null.
extern CRoom* Run_Room;
