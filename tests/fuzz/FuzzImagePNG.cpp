// Fuzz target: the PNG decoder, its size probe and the halving the texture
// scale asks for.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    const auto length = static_cast<int32_t>(size);
    int32_t width = 0;
    int32_t height = 0;
    DecodePNGSize(data, length, &width, &height);
    Image_SetTextureGlobalScale(size % 2 == 0 ? 1 : 2);
    const uint8_t* pixels = DecodePNG(data, length, &width, &height, true);
    if (pixels != nullptr && (width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE))
        abort();
    FreeDecodedPNG();
    Image_SetTextureGlobalScale(1);
    return 0;
}
