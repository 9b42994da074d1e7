// The per-step update of particle systems: ageing with death and step
// spawns, motion with gravity and wiggles, size, colour and alpha over the
// life, then the emitters' streams.
//
// Main thread only.
#pragma once

#include <cstdint>

// Every system that updates automatically, in ascending id (the frame step,
// after the end-step events).
void ParticleSystem_UpdateAll();
// One system: life, motion and appearance passes, then its streams.
void ParticleSystem_Update(int32_t id);
void ParticleSystem_UpdateLife(int32_t id);
void ParticleSystem_UpdateMotion(int32_t id);
void ParticleSystem_UpdateAppearance(int32_t id);
