// The particle built-ins: part_type_*, part_system_*, part_particles_*,
// part_emitter_* and the three effect built-ins, thin wrappers over the
// particle engine's operations.
//
// Main thread only.
#pragma once

// Registers the group in its order; the three layer built-ins of systems
// only in layer games.
void ParticleFunctions_Register(bool version2);
