// Fuzz target: the BMP reader of the bitmaps.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "data/BitmapDIB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    TBitmap* bitmap = TBitmap::Create();
    if (bitmap->LoadFromStream(data, size)) {
        // The result is always a 32-bit top-down block whose rows are there.
        uint8_t* address = nullptr;
        int32_t stride = 0;
        uint32_t sum = 0;
        for (int32_t row = 0; row < bitmap->GetHeight(); ++row) {
            bitmap->GetScanLine(row, &address, &stride);
            for (int32_t i = 0; i < 4 * bitmap->GetWidth(); ++i)
                sum += address[i];
        }
        if (bitmap->GetPixelFormat() != 7 || sum == 0xFFFFFFFFu)
            abort();
    }
    delete bitmap;
    return 0;
}
