// The sprite block of the resource built-ins: queries and changes of a
// sprite's properties, origin, box, masks and speed, sprites made from
// files, the screen and surfaces, copies, merges, PNG saves, and moving a
// sprite's textures in and out of video memory.
#pragma once

#include <cstdint>

// Marks the box of every instance of the running room that shows the
// sprite, active or deactivated, for a refresh.
void Sprite_RefreshInstanceBoxes(int32_t sprite);

// Registers the sprite rows in table order (the three speed rows for a
// version-2 game only).
void SpriteFunctions_Register(bool version2);
