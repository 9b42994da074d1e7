// game_set_speed and game_get_speed: the game timer's rate (RunLoop.h's
// GameTimer) read and set in frames per second (type 0) or microseconds per
// frame (type 1); and room_speed, the timer's rate in the version-2 runtime
// (the running room's speed in the legacy one).
//
// A rate is held to at most GAME_SPEED_MAX_FPS frames per second, the most the
// main loop's integer frame rate can carry. Main thread only.
#pragma once

#include <cstdint>
#include <limits>

constexpr double GAME_SPEED_MAX_FPS = std::numeric_limits<int32_t>::max();

// Registers game_set_speed (2 arguments) and game_get_speed (1), in this
// order, both with flag 1.
void GameSpeedFunctions_Register();
// Registers room_speed, one run of the variable table among the room's
// variables.
void GameSpeedFunctions_RegisterRoomSpeed();
