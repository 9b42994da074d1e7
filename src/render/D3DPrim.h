// The legacy 3D drawing calls: a primitive collected vertex by vertex in the
// 36-byte format {x, y, z, nx, ny, nz, colour, u, v} (d3d_primitive_begin,
// the d3d_vertex family, d3d_primitive_end). The shapes built from such
// primitives are in D3DShape.h.
//
// A primitive holds at most 1000 vertices (999 for a triangle list); when
// full it is sent and continued so that no triangle or line is lost and
// strips keep their facing.
//
// The texture of a primitive is a texture handle (TextureTable.h):
// -1 none, a texture id, or a page entry, whose texture coordinates (0, 0)
// to (1, 1) map onto the entry's area of its page. A handle that names
// nothing is reported and the primitive is drawn untextured.
//
// Vertex colours: vertices that take the draw colour have the lowest bit of
// red cleared, vertices given a colour have it set.
//
// Main thread only.
#pragma once

#include <cstdint>

enum { D3DPRIM_MAX_VERTICES = 1000 };

void D3DPrim_Begin(int kind, int64_t texture);
void D3DPrim_Vertex(float x, float y, float z);
void D3DPrim_VertexColour(float x, float y, float z, uint32_t colour, float alpha);
void D3DPrim_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void D3DPrim_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha);
void D3DPrim_VertexTexture(float x, float y, float z, float u, float v);
void D3DPrim_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void D3DPrim_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void D3DPrim_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                       uint32_t colour, float alpha);
void D3DPrim_End();
