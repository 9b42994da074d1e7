// Pixels between GPU textures and CPU memory: reading and writing a
// rectangle of a texture through a staging texture, and copying part of one
// texture into the current target at pixel scale (surface_copy).
//
// Pixels are 32-bit values whose bytes in memory are red, green, blue,
// alpha, rows top first. A rectangle partly outside the texture reads zeros
// where it misses; wholly outside, nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

// A new block of width x height pixels (MemFree it), or null when nothing
// of the rectangle lies on the texture or there is no device.
uint32_t* GPUTexture_ReadPixels(GPUTexture* texture, int x, int y, int width, int height);
uint32_t* GPUTexture_ReadPixelsAt(GPUTexture* texture, int x, int y, int width, int height);
// Writes width x height pixels at (x, y), the part outside the texture
// left out.
void GPUTexture_WritePixels(const uint32_t* pixels, GPUTexture* texture, int x, int y, int width, int height);
// Draws the part (left, top, width, height) of the source into the current
// target at (x, y), one texel per pixel of a target of the given texture's
// size; the matrices and the viewport are put back afterwards.
void GPUTexture_CopyRect(GPUTexture* target, int x, int y, GPUTexture* source, int left, int top, int width,
                         int height);
