// Reading pixels back from the screen copy, which holds the frame drawn so
// far (the vertex batch is drawn first).
//
// Main thread only.
#pragma once

#include <cstdint>

// The pixel of the screen copy as 0xAABBGGRR; 0 outside it or without a
// device.
uint32_t Graphics_GetPixel(int x, int y);
// The rectangle of the screen copy (cut to the visible region) as a new
// block of width x height pixels 0xAABBGGRR, top row first, that the caller
// frees with MemFree; null when nothing of it is left.
uint32_t* Graphics_GrabScreenRect(int x, int y, int width, int height, int* outWidth, int* outHeight);
