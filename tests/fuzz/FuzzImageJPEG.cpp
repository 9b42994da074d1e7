// Fuzz target: the JPEG decoder.
#include <cstdint>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Fuzz_CheckDecodedImage(data, size, JPEG_Decode);
}
