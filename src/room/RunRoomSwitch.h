// Room switching, game start and game end: ending the running room (Room End,
// persistent instances carried aside, the room stored when persistent, else
// destroyed), starting the next one (a stored room taken back as it was, or a
// new running copy of the room asset), the fixed order of creation events at
// room start, and the start, end and restart of the game.
//
// Invariants:
// - The running room sits in the stored-rooms slot of its index; a
//   persistent room stays in its slot after it ends, any other is destroyed
//   and its slot cleared.
// - Carried instances live only in the carry list between Run_EndRoom and
//   the next Run_StartRoom.
// - Within one room start: for each new instance in record order, Pre Create,
//   pre-creation code, Create, creation code; then Game Start (first room
//   only); then the room's creation code; then Room Start.
//
// Main thread only; rooms change only between frames or from Run_StartGame.
#pragma once

#include <cstdint>

#include "instance/CurrentRoom.h"

// Makes the room current: its instance lists become the running lists (the
// lists of the room that was current go back into it).
void SetCurrentRoom(CRoom* room);

// Starts the game in the first room of the room order.
void Run_StartGame();
// Ends the game: Room End, Clean Up of persistent instances, Game End, and
// every stored room destroyed.
void Run_EndGame();
// Goes to a room: Run_EndRoom (false), then Run_StartRoom (index, false).
void Run_GotoRoom(int32_t index);
void Run_EndRoom(bool gameEnding);
void Run_StartRoom(int32_t index, bool starting);
// Deletes the instances waiting in the carry list (shutdown).
void Run_FreePersistentCarryList();
// Destroys a running room: Clean Up on its live non-persistent instances
// (with the room current for the time), then every instance and the room.
void Run_DestroyRunningRoom(CRoom* room);
// The stored running room of an index, or null.
CRoom* Run_GetStoredRoom(int32_t index);
int32_t Run_CarryCount();

// The id counter behind CRoom::AddInstance: the next instance made at run
// time takes id + 1 (game start sets it from the header's last instance id).
void Room_SetLastInstanceId(int32_t id);
// Takes the next instance id from that counter.
int32_t Room_NextInstanceId();
// The id counter of tiles added at run time: a new tile takes the next id
// after the highest the data file's header gave out and every id given in
// this pass (a game restart goes on counting). Room_StartTileIds starts a
// pass's counting anew.
void Room_StartTileIds();
int32_t Room_NextTileId();
// The last tile id handed out (at least the header's), and the counter set
// to an id (a loaded game's).
int32_t Room_LastTileId();
void Room_SetLastTileId(int32_t id);
// The last instance id handed out.
int32_t Room_LastInstanceId();

// The length of the stored-rooms table (one slot per room index).
int32_t Run_StoredRoomCount();
// Makes rooms (count slots, taken over) the stored-rooms table; the rooms of
// the table before must be gone.
void Run_SetStoredRooms(CRoom** rooms, int32_t count);
