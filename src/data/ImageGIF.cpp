// GIF through giflib: the first image of the file on its logical screen.
//
// The first image is placed at its own position on the screen and clipped to
// it; screen pixels it does not cover stay transparent. Its colours come from
// its own colour table, else the global one; a file with neither, or an index
// past the table, gives no colour (a failed decode, or a transparent pixel).
#include "data/Image.h"

#include <gif_lib.h>

#include <cstring>

#include "vm/MemoryManager.h"

namespace {

struct GifSource {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};

// Copies up to n of the bytes left; fewer at the end of the data, which
// giflib reports as a read error.
int GIF_ReadFromMemory(GifFileType* gif, GifByteType* destination, int n)
{
    GifSource* source = static_cast<GifSource*>(gif->UserData);
    if (n <= 0)
        return 0;
    const uint32_t left = source->size - source->position;
    const uint32_t count = static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left;
    memcpy(destination, source->data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

// The transparent index of the image's graphic-control block, or -1.
int TransparentIndex(const SavedImage& image)
{
    int index = -1;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4 && (block.Bytes[0] & 1) != 0)
            index = block.Bytes[3];
    }
    return index;
}

}  // namespace

uint8_t* GIF_Decode(const void* data, int32_t size, int32_t* width, int32_t* height)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    GifSource source{static_cast<const uint8_t*>(data), static_cast<uint32_t>(size), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GIF_ReadFromMemory, &error);
    if (gif == nullptr)
        return nullptr;
    uint8_t* pixels = nullptr;
    const int w = gif->SWidth;
    const int h = gif->SHeight;
    // The screen is checked before any frame is read into memory.
    if (w > 0 && h > 0 && w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE && DGifSlurp(gif) == GIF_OK &&
        gif->ImageCount >= 1) {
        const SavedImage& image = gif->SavedImages[0];
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (map != nullptr && map->Colors != nullptr && image.RasterBits != nullptr) {
            const int transparent = TransparentIndex(image);
            pixels = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
            if (pixels == nullptr)
                FatalOutOfMemory(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            const GifImageDesc& desc = image.ImageDesc;
            for (int row = 0; row < desc.Height; ++row) {
                const int y = desc.Top + row;
                if (y < 0 || y >= h)
                    continue;
                for (int column = 0; column < desc.Width; ++column) {
                    const int x = desc.Left + column;
                    if (x < 0 || x >= w)
                        continue;
                    const int c = image.RasterBits[static_cast<size_t>(row) * desc.Width + column];
                    if (c >= map->ColorCount)
                        continue;
                    uint8_t* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
                    p[0] = map->Colors[c].Red;
                    p[1] = map->Colors[c].Green;
                    p[2] = map->Colors[c].Blue;
                    p[3] = c == transparent ? 0 : 255;
                }
            }
            *width = w;
            *height = h;
        }
    }
    DGifCloseFile(gif, &error);
    return pixels;
}
