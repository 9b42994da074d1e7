// The buffer built-ins that copy a surface's pixels into a binary buffer and
// back: four bytes a pixel (red, green, blue, alpha), rows top first. A copy
// whose bytes would not all fit in the buffer does nothing.
// Main thread only.
#pragma once

// Registers buffer_get_surface and buffer_set_surface, in this order, flag 0.
void BufferSurfaceFunctions_Register();
