// The commands that change the game world on behalf of scripts and of the
// compiled code: changing and destroying instances, going to rooms, and
// ending or restarting the game. (Making instances needs the running room's
// operations and lives with the room layer, room/CreateCommands.h.)
//
// Destroyed instances stay in their lists, flagged, until the purge before
// drawing; object changes are applied after the current phase; room changes
// after the frame.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// instance_change: an unknown object is reported (not fatal) and changes
// nothing; the instance's own object does nothing. With events, Destroy and
// Clean Up (unless the instance is being destroyed) before the change and
// Pre Create and Create of the new object after it.
void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents);
// position_change and position_destroy: every instance of the room's active
// list whose precise point test contains (x, y) (the walk takes each next
// link before acting, and does not skip instances deactivated in this
// phase).
void Command_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents);
void Command_DestroyAtPosition(float x, float y);
// sprite_index with a check: an unknown sprite is reported (not fatal) and
// changes nothing.
void Command_SetSprite(CInstance* instance, int32_t sprite);
// Destroys one instance with its Destroy and Clean Up events, once however
// often it is asked (also from its own Destroy event).
void Command_DestroyInstance(CInstance* instance);
// Destroys every live instance of the target (-1 self, -2 other, -3 all, an
// id, an object with its descendants). Without events only Clean Up runs.
void InstanceDestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvents);

// The room commands set the pending room change. An unknown room, or next
// after the last or previous before the first, is a fatal error that stops
// the game at the end of the frame.
void Command_RoomGoto(int32_t room);
void Command_RoomRestart();
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();

// Runs the game-end code list (once per process run) with the global object
// as self and other, then requests the game's end.
void Command_GameEnd();
// The tail of EndGame and game_end: the game-end command unless the
// game-end code list is running now.
void Command_EndGameUnlessEnding();
// Requests a restart of the game.
void Command_GameRestart();
