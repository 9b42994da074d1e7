// PNG writing (see PngEncode.h).
#include "datafile/PngEncode.h"

#include <png.h>

#include <cstring>

#include "datafile/GameDescription.h"

namespace {

// Encodes RGBA pixels as a PNG in memory. libpng hands its output to a write callback that appends
// to a byte list, and the finished list is copied into a block returned to the caller. Errors
// inside libpng jump back to the setjmp point, which frees its structs and returns null.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<DescList<uint8_t>*>(png_get_io_ptr(png));
    for (png_size_t i = 0; i < length; ++i)
        out->Push(data[i]);
}

// Passing no flush function would make libpng install its default one, which treats the io pointer
// as a FILE.
void PngFlush(png_structp) {}

}  // namespace

uint8_t* Png_EncodeRGBA(const uint32_t* pixels, int32_t width, int32_t height, int32_t* size)
{
    *size = 0;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null info covers both failed creations, since info stays null when png is null.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return nullptr;
    }
    DescList<uint8_t> out;
    // The list is constructed before this point, so returning after a jump still runs its
    // destructor.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return nullptr;
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t row = 0; row < height; ++row)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(row) * width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    uint8_t* bytes = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(out.Count())));
    memcpy(bytes, out.Data(), static_cast<size_t>(out.Count()));
    *size = out.Count();
    return bytes;
}
