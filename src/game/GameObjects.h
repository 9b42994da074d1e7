// The data file's objects that more than one of the game's routines names,
// by their index (the order of content/farvane.txt's objects), and the depth
// the battle's effects are drawn at.
#pragma once

#include <cstdint>

namespace GameObjectIndex {
constexpr int32_t Spaceship = 4;       // oUnit_Spaceship
constexpr int32_t Hero = 5;            // oHero
constexpr int32_t Menu = 24;           // oMenu
constexpr int32_t TextboxAttack = 26;  // oTextbox_attack
constexpr int32_t Battle = 27;         // oBattle
constexpr int32_t Explosion = 31;      // oVFX_explosion1
}  // namespace GameObjectIndex

// In front of the ships and the battle's panels.
constexpr double GAME_EFFECT_DEPTH = -500;
