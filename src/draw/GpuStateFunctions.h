// The GPU state built-ins over the render-state cache (render/GPUState.h):
// getters and setters of single render and sampler states, the whole state
// as a ds_map and back, the state stack, the batch and texture flushes and
// the older blend switch; and the registrar of the 3D group, whose
// vocabulary depends on the game's runtime version.
//
// A setter records wanted values only (they reach the device at the next
// flush of the batch); a getter reads the wanted value back. The states
// that hold a real (fog start and end, min and max mip, mip bias) keep the
// bits of a single-precision float in their 32-bit word. A wrong argument
// count is a non-fatal error with the built-in's own text and changes
// nothing; a stage outside 0..7 changes nothing and says nothing.
// Main thread only.
#pragma once

// Registers the 3D group's built-ins of this module for the game's runtime
// version (the data file's header): the old blend switch in version-1
// games, the flushes in every game, the gpu_* built-ins in version-2 games
// (after setting the draw colour to white).
void D3D_RegisterFunctions();
