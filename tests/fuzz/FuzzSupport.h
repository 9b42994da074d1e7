// What the fuzz targets share: quiet consoles, a reader of operands from the
// input and the check of a decoded image. A target runs millions of
// inputs, and the diagnostics a malformed input draws are not what it checks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/Image.h"
#include "console/Console.h"
#include "vm/MemoryManager.h"

inline void Fuzz_QuietConsoles()
{
    static DummyConsole quiet;
    DebugConsole = &quiet;
    ReleaseConsole = &quiet;
    TraceConsole = &quiet;
}

// Reads operands from the input in order; past its end every read gives
// zero (or an empty text).
struct FuzzReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Has(size_t n) const { return size - at >= n; }
    uint8_t Byte() { return Has(1) ? data[at++] : 0; }
    template <typename T>
    T Take()
    {
        T value{};
        if (Has(sizeof value)) {
            memcpy(&value, data + at, sizeof value);
            at += sizeof value;
        } else {
            at = size;
        }
        return value;
    }
    // A length byte, then up to that many bytes.
    std::string Text()
    {
        const size_t length = Byte();
        const size_t n = Has(length) ? length : size - at;
        std::string text(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return text;
    }
};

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
