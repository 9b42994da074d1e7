// What a saved game needs of rooms beyond their own record
// (CRoom::SaveToBuffer and CRoom::LoadFromBuffer): the freeing of a room
// read from a saved game that is not applied.
//
// Main thread only.
#pragma once

class CRoom;

// Deletes a room read back from a saved game, and its instances, without
// events: nothing of it ever joined the running game.
void Room_FreeLoaded(CRoom* room);
