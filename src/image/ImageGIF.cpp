// GIF through giflib: the first image of the file on its logical screen,
// read record by record: the image's sides are checked before its pixels are
// read, the rest of the file is read through without keeping it (it must be
// whole), and the screen is made only then, so that a header of a few bytes
// claiming a large image or screen costs nothing.
//
// The first image is placed at its own position on the screen and clipped to
// it; screen pixels it does not cover stay transparent. Its colours come from
// its own colour table, else the global one; a file with neither, or an index
// past the table, gives no colour (a failed decode, or a transparent pixel).
#include "image/Image.h"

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

// Reads the records up to the first image and its descriptor (into
// gif->Image), keeping the transparent index of a graphic-control block
// among them (-1 without one). False at the end of the file or on an error.
bool ReadToFirstImage(GifFileType* gif, int* transparent)
{
    *transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) == GIF_OK;
        if (type != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK)
            return false;
        // A block is its length byte, then its bytes.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 && (block[1] & 1) != 0)
            *transparent = block[4];
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                return false;
        }
    }
}

// Reads the rest of the file without keeping it: a file damaged after its
// first image fails as a whole.
bool SkipToTheEnd(GifFileType* gif)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return false;
        GifByteType* block = nullptr;
        if (type == TERMINATE_RECORD_TYPE) {
            return true;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            int codeSize = 0;
            if (DGifGetImageDesc(gif) != GIF_OK || DGifGetCode(gif, &codeSize, &block) != GIF_OK)
                return false;
            while (block != nullptr) {
                if (DGifGetCodeNext(gif, &block) != GIF_OK)
                    return false;
            }
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return false;
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return false;
            }
        } else {
            return false;
        }
    }
}

// Decodes the first image's rows (in the order of their interlace passes
// when it is interlaced) into its raster of desc.Width x desc.Height indices.
bool ReadFirstImage(GifFileType* gif, GifPixelType* raster)
{
    const GifImageDesc& desc = gif->Image;
    static const int kStarts[4] = {0, 4, 2, 1};
    static const int kSteps[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int first = desc.Interlace ? kStarts[pass] : 0;
        const int step = desc.Interlace ? kSteps[pass] : 1;
        for (int row = first; row < desc.Height; row += step) {
            if (DGifGetLine(gif, raster + static_cast<size_t>(row) * desc.Width, desc.Width) != GIF_OK)
                return false;
        }
    }
    return true;
}

// The screen's pixels with the image placed on them, clipped to the screen.
uint8_t* PlaceOnScreen(const GifImageDesc& desc, const GifPixelType* raster, const ColorMapObject* map, int transparent,
                       int w, int h)
{
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    auto* pixels = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(bytes));
    if (pixels == nullptr)
        FatalOutOfMemory(bytes);
    for (int row = 0; row < desc.Height; ++row) {
        const int y = desc.Top + row;
        if (y < 0 || y >= h)
            continue;
        for (int column = 0; column < desc.Width; ++column) {
            const int x = desc.Left + column;
            const int c = raster[static_cast<size_t>(row) * desc.Width + column];
            if (x < 0 || x >= w || c >= map->ColorCount)
                continue;
            uint8_t* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = map->Colors[c].Red;
            p[1] = map->Colors[c].Green;
            p[2] = map->Colors[c].Blue;
            p[3] = c == transparent ? 0 : 255;
        }
    }
    return pixels;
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
    int transparent = -1;
    // The screen and the first image's sides are checked before any pixel
    // is read into memory: an image of a few bytes may claim any size.
    if (w > 0 && h > 0 && w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE && ReadToFirstImage(gif, &transparent) &&
        gif->Image.Width > 0 && gif->Image.Height > 0 && gif->Image.Width <= IMAGE_MAX_SIDE &&
        gif->Image.Height <= IMAGE_MAX_SIDE) {
        const size_t area = static_cast<size_t>(gif->Image.Width) * static_cast<size_t>(gif->Image.Height);
        auto* raster = static_cast<GifPixelType*>(MEM_ALLOC(area));
        if (raster == nullptr)
            FatalOutOfMemory(area);
        if (ReadFirstImage(gif, raster) && SkipToTheEnd(gif)) {
            // Later images replaced gif->Image (and freed its colour table);
            // the first one's saved copy keeps its own.
            const GifImageDesc& first = gif->SavedImages[0].ImageDesc;
            const ColorMapObject* map = first.ColorMap != nullptr ? first.ColorMap : gif->SColorMap;
            if (map != nullptr && map->Colors != nullptr) {
                pixels = PlaceOnScreen(first, raster, map, transparent, w, h);
                *width = w;
                *height = h;
            }
        }
        MemFree(raster);
    }
    DGifCloseFile(gif, &error);
    return pixels;
}
