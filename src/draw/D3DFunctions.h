// The legacy 3D built-ins: the 3D-mode switch, render-state shortcuts,
// primitives, shapes, projections, stored models and the eight lights with
// the ambient colour.
//
// Version-1 games get the d3d_* names; version-2 games get the light
// routines as draw_light_* with their getters and draw_set_lighting. The
// script-side copy of the lights kept here answers the getters; the light
// table the shaders read is render/D3DStateManager.h's.
//
// Main thread only.
#pragma once

void D3DFunctions_Register();
// Version-1 games only: d3d_model_load_buffer and d3d_model_save_buffer, in
// this order, flag 1.
void D3DFunctions_RegisterModelBuffers();
// The light copy and lighting flag back to their start values.
void D3DFunctions_ResetLights();
