// Drawing particle systems: one system drawn now, the layer element's
// draw, and the depth queries by which the legacy room drawing interleaves
// systems with its instances. The frame drawing above calls them by name.
//
// Main thread only.
#pragma once

#include <cstdint>

// The depth of "no particle system".
constexpr float PARTICLE_NO_DEPTH = -1e9f;

// Draws the system now, whatever its automatic-draw flag.
void ParticleSystem_DrawIt(int32_t id);
// Draws the system when it draws automatically (a layer element).
void ParticleSystem_DrawIfAutomatic(int32_t id);
// The particles, oldest first or newest first, at their position plus the
// system's offset; the blend mode is normal afterwards, whatever it was.
void ParticleSystem_DrawRange(int32_t id);
// The highest depth of the systems that draw automatically; -1e9 for none.
float ParticleSystem_MaxDepth();
// The highest such depth strictly below d; -1e9 for none.
float ParticleSystem_NextDepthBelow(float depth);
// Every such system within 0.01 of the depth, in ascending id.
void ParticleSystem_DrawAtDepth(float depth);
