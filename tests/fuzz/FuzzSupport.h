// What the fuzz targets share: quiet consoles and the check of a decoded
// image. A target runs millions of
// inputs, and the diagnostics a malformed input draws are not what it checks.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "image/Image.h"
#include "debug/Console.h"
#include "vm/MemoryManager.h"

inline void Fuzz_QuietConsoles()
{
    static DummyConsole quiet;
    DebugConsole = &quiet;
    ReleaseConsole = &quiet;
    TraceConsole = &quiet;
}

// Runs a decoder that gives a block of 4-byte pixels (or null) and checks
// what it claims: a size within the image limits, and the first and the
// last row there to be read. The block is freed.
template <typename Decode>
int Fuzz_CheckDecodedImage(const uint8_t* data, size_t size, Decode decode)
{
    Fuzz_QuietConsoles();
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = decode(data, static_cast<int32_t>(size), &width, &height);
    if (pixels == nullptr)
        return 0;
    if (width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        abort();
    uint32_t sum = 0;
    const int64_t row = 4 * static_cast<int64_t>(width);
    for (int64_t i = 0; i < row; ++i)
        sum += pixels[i] + pixels[row * (height - 1) + i];
    MemFree(pixels);
    return sum == 0xFFFFFFFFu;
}
