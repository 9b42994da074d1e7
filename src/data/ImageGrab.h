// Rectangles of the screen or of a surface as new 32-bit images, for the
// sprites and backgrounds made from them. Surfaces live in the drawing
// layer above this one, which installs its reader at start-up; until then,
// and for a rectangle with nothing in it, a grab gives null.
// Main thread only.
#pragma once

#include <cstdint>

class TBitmap;

// A surface's rectangle as width x height pixels 0xAABBGGRR in a new block
// (MemFree), or null.
using SurfaceRectReader = uint32_t* (*)(int32_t surface, int x, int y, int width, int height);
void ImageGrab_SetSurfaceReader(SurfaceRectReader reader);

// A new TBitmap (delete it) of the rectangle, or null (also for a side
// above IMAGE_MAX_SIDE).
TBitmap* ImageGrab_Screen(int32_t x, int32_t y, int32_t width, int32_t height);
TBitmap* ImageGrab_Surface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height);
