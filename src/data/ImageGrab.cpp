// Screen and surface grabs as images (see ImageGrab.h).
#include "data/ImageGrab.h"

#include <cstring>

#include "data/DataServices.h"
#include "data/BitmapDIB.h"
#include "image/Image.h"
#include "render/Display.h"
#include "render/GraphicsReadback.h"
#include "vm/MemoryManager.h"

namespace {

// Takes the pixels over into a new image and frees them.
TBitmap* ImageFromPixels(uint32_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0) {
        MemFree(pixels);
        return nullptr;
    }
    TBitmap* image = TBitmap::Create();
    image->SetWidth(width);
    image->SetHeight(height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        image->GetScanLine(y, &row, nullptr);
        memcpy(row, pixels + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width) * 4);
    }
    MemFree(pixels);
    return image;
}

}  // namespace

TBitmap* ImageGrab_Screen(int32_t x, int32_t y, int32_t width, int32_t height)
{
    int readWidth = 0;
    int readHeight = 0;
    uint32_t* pixels = Graphics_GrabScreenRect(x, y, width, height, &readWidth, &readHeight);
    return ImageFromPixels(pixels, readWidth, readHeight);
}

TBitmap* ImageGrab_Surface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The reader makes the whole rectangle before it reads: a side no image
    // may have is refused here.
    if (width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return nullptr;
    return ImageFromPixels(g_DataServices.readSurfaceRect(surface, x, y, width, height), width, height);
}
