// Fuzz target: the GIF decoder.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "data/Image.h"
#include "vm/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = GIF_Decode(data, static_cast<int32_t>(size), &width, &height);
    if (pixels == nullptr)
        return 0;
    if (width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        abort();
    // The first and the last row the decoder claims are there to be read.
    uint32_t sum = 0;
    const int64_t row = 4 * static_cast<int64_t>(width);
    for (int64_t i = 0; i < row; ++i)
        sum += pixels[i] + pixels[row * (height - 1) + i];
    MemFree(pixels);
    return sum == 0xFFFFFFFFu;
}
