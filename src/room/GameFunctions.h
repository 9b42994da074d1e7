// The game group's built-ins over instances, rooms and the game: creating,
// copying, changing, destroying, counting, finding, deactivating and
// re-activating instances, going to rooms, ending and restarting the game.
//
// The activation built-ins flag instances and queue them on the step's
// activation-change list; the room moves them between its active and
// deactivated lists after the phase. Meanwhile the walks here see the change
// through that list.
#pragma once

// Registers the game group's built-ins in their fixed relative order.
void GameFunctions_Register();
