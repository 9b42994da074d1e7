// Fuzz target: the GIF decoder.
#include <cstdint>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Fuzz_CheckDecodedImage(data, size, GIF_Decode);
}
