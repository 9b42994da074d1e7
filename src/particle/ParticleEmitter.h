// Particle emitters: regions of a system that make particles once (burst)
// or every update (stream). An emitter id indexes its system's emitter
// list; a destroyed emitter keeps its slot (not existing) until the system
// is cleared, and the next emitter created may take it. An invalid system,
// an id outside the list or an emitter that does not exist makes an
// operation do nothing, streaming aside (it checks only the slot).
//
// Main thread only.
#pragma once

#include <cstdint>

// The new emitter's id; -1 for an invalid system.
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution);
// count particles of the type inside the region; a negative count makes one
// particle with chance 1/-count.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t count);
// Stores what every update of the system bursts.
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t count);
