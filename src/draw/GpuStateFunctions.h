// The GPU state setters the game's code calls: blending on or off, the blend
// factors (one mode or a source and destination pair, given separately or
// as one array), which colour channels are written, and the alpha test. A
// wrong argument count is reported as a non-fatal error and changes
// nothing. Every one answers -1. Main thread only.
#pragma once

// Registers gpu_set_blendenable, gpu_set_blendmode, gpu_set_blendmode_ext,
// gpu_set_colorwriteenable, gpu_set_colourwriteenable and
// gpu_set_alphatestenable, in this order.
void Function_GpuState_Init();
