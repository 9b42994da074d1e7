// Where a texture holds anything visible. A texture is cut into square
// cells of TEXTURE_INK_CELL texels, counted from its top left; a cell is
// inked when a texel with alpha above 0 lies in it or within one texel of
// it, so that an edge between an uninked cell and any other has a clear
// texel on each side. The map is made from the pixels uploaded to the GPU
// copy and lives with it; it is dropped whenever those pixels change
// another way, and a texture without a map counts as inked everywhere.
//
// A draw may leave out the parts of a quad that show only uninked cells
// when the state makes a clear texel change nothing (TextureInk_ClearIsInvisible):
// the pixels left are the ones the whole quad would have given.
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;
struct GPUTextureD3D;

constexpr int TEXTURE_INK_CELL = 8;

// The map of width x height pixels (bytes red, green, blue, alpha, rows
// top first) in a new block (MemFree it), one byte per cell, row by row.
uint8_t* TextureInk_Map(const uint8_t* pixels, int width, int height);
// Gives the GPU copy its map of the pixels just uploaded, and marks it
// opaque when every one of them has alpha 255 (OpaqueDraw.h).
void TextureInk_Attach(GPUTextureD3D* d3d, const uint8_t* pixels, int width, int height);
void TextureInk_Drop(GPUTextureD3D* d3d);

// Whether a texel of alpha 0 drawn from the texture on stage 0 under the
// wanted state leaves every target pixel as it was: blending that adds
// source x 0 (source alpha or zero) to target x 1 (inverse source alpha or
// one) for colour and alpha, no depth or stencil written, the built-in
// shaders, point sampling, and no mip levels that would mix texels.
bool TextureInk_ClearIsInvisible(const GPUTexture* texture);

// Whether a quad whose top left is at room (x, y), xScale x yScale room
// units a texel, puts every pixel centre of the current target clearly
// inside one texel under the current matrices and viewport: texels a whole
// number of pixels wide and high, their edges off the pixel centres. Only
// then does a quad cut into parts sample each pixel's texel as the whole
// quad does; a centre on a texel edge may round either way.
bool TextureInk_TexelsMissPixelCentres(float x, float y, float xScale, float yScale);

struct TextureInkRect {
    int left, top, right, bottom;  // texels, right and bottom excluded
};

// The rectangles, within (x, y, width, height) of the texture, that together
// hold every inked cell there: runs of inked cells along each cell row,
// joined with the run of the same span in the row above. -1 when there is
// no map or more than `capacity` rectangles would be needed (draw it
// whole); 0 when nothing there is inked.
int TextureInk_Rects(const GPUTexture* texture, int x, int y, int width, int height, TextureInkRect* out, int capacity);
