// Drawing opaque pixels with blending off. When every texel a draw samples
// has alpha 255, every vertex colour has alpha 255 and the blend state
// gives source x 1 + target x 0 at source alpha 1, blending changes nothing:
// the pixels written are the source's either way. With blending off the
// software rasteriser can also drop whatever it had queued under a large
// opaque quad instead of shading it.
//
// Usage:
//     const bool opaque = large && OpaqueDraw_Applies(texture, colours, 4);
//     if (opaque)
//         OpaqueDraw_Begin();
//     ... VertexBuilder_AllocVertices, write the vertices ...
//     if (opaque)
//         OpaqueDraw_End();
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

// Whether a draw from `texture` (the whole of it may be sampled) with these
// vertex colours (0xAABBGGRR) writes the same pixels with blending off
// under the current state: the texture's uploaded pixels all opaque, every
// colour's alpha 255, blending on with a source factor of source alpha or
// one and a target factor of inverse source alpha or zero (colour and
// alpha), no alpha test and the built-in shaders.
bool OpaqueDraw_Applies(const GPUTexture* texture, const uint32_t* colours, int count);

// The open batch is drawn with the state it was made under and blending is
// turned off for what follows, until OpaqueDraw_End draws it and turns
// blending back on.
void OpaqueDraw_Begin();
void OpaqueDraw_End();
