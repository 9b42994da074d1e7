// Rectangles of the screen or of a surface as new 32-bit images, for the
// sprites and backgrounds made from them. Surfaces live in the drawing
// layer above this one, read through the data services (DataServices.h);
// without a reader, and for a rectangle with nothing in it, a grab gives
// null.
// Main thread only.
#pragma once

#include <cstdint>

class TBitmap;

// A new TBitmap (delete it) of the rectangle, or null (also for a side
// above IMAGE_MAX_SIDE).
TBitmap* ImageGrab_Screen(int32_t x, int32_t y, int32_t width, int32_t height);
TBitmap* ImageGrab_Surface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height);
