// Pixel fix-ups (see Pixels.h).
#include "draw/Pixels.h"

#include <cstddef>

// Both functions rewrite a tightly packed image in place, walking it as one run of width x height
// pixels with no padding between rows.
void Pixels_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    // The sizes are widened before the multiplication, so the product is not formed in int32_t.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + i * 4;
        const uint8_t first = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = first;
    }
}

void Pixels_SetOpaque(uint8_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
        pixels[i * 4 + 3] = 255;
}
