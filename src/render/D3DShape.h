// The legacy 3D shapes (block, cylinder, cone, ellipsoid, floor, wall), each
// drawn as primitives (D3DPrim.h) in the draw colour, alone in the batch and
// with texture repeat on; texture as the primitives take it, repeated hrepeat
// by vrepeat times. Circles have steps points (3 to 128).
//
// Main thread only.
#pragma once

#include <cstdint>

void D3DShape_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat);
void D3DShape_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                       float vrepeat, int closed, int steps);
void D3DShape_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                   float vrepeat, int closed, int steps);
void D3DShape_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                        float vrepeat, int steps);
void D3DShape_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat);
void D3DShape_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                   float vrepeat);
