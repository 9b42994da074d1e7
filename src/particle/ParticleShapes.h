// The particle shapes' textures: fifteen GPU textures made at start-up,
// slots 0 to 13 the built-in shape images (pixel, disk, square, line, star,
// circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow: the
// program's embedded textures 1 to 14) and slot 14 a 64 x 64 opaque white
// image made in memory. A shape the program has no image for (no table
// handed to the renderer) has no texture.
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;
constexpr int32_t PARTICLE_SHAPE_TEXTURE_SLOTS = 15;
constexpr int32_t PARTICLE_WHITE_SLOT = 14;

// Frees the textures of an earlier start, then makes every slot.
void Particle_CreateShapeTextures();
// The texture of a slot, or null for an empty slot or one outside 0..14.
GPUTexture* Particle_GetShapeTexture(int32_t slot);
// Frees the textures (shutdown).
void Particle_FreeShapeTextures();
