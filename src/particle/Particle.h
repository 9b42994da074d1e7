// The particle engine as a whole: its start and end, the game's own shape
// images, the live-emitter counter of the resource report and the
// distributed random values of emitters.
//
// Main thread only.
#pragma once

#include <cstdint>

struct TexturePageEntry;

// Empties the type and system tables (initialisation).
void Particle_ClearAll();
// For each shape in order, the first embedded image of the game whose name
// contains the shape's name ("pt_shape_star" ...); null when none.
void Particle_FindShapeImages();
// The game's image for a shape 0..13, or null.
TexturePageEntry* Particle_GetShapeImage(int32_t shape);
// Frees every system, type and shape texture (shutdown).
void Particle_FreeAll();
// A value in [a, b): 0 linear (and any other value), 1 gaussian, 2 inverse
// gaussian (gathering near both ends); a itself, drawing nothing, when
// b - a <= 0.
float Particle_RandomDistributed(float a, float b, int32_t distribution);
// A value from the range: a + Random_Real(1) x (b - a) when b > a, else a
// without drawing.
float Particle_RandomRange(float a, float b);
// The emitters that exist in every system.
int32_t Particle_LiveEmitters();
void Particle_CountEmitters(int32_t change);
// A velocity back into a direction in [0, 360) degrees (90 up) and a speed;
// a zero velocity keeps the direction and gives speed 0.
void Particle_VectorToDirection(float vx, float vy, float* direction, float* speed);
// tri(p) for a phase p in [0, 4): a triangle wave in [-1, 1], the shape of
// every wiggle.
float Particle_Triangle(float phase);
