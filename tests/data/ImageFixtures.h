// Small encoded images made by the libraries' own encoders, for the decoder
// and sprite tests: PNGs of any colour type and depth, grey JPEGs and GIFs
// with a chosen frame placement, colour tables and transparency.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstring>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The defaults describe one 8-bit RGBA pixel, so a test sets only what it varies and fills rows.
// The size of rows must be height times the packed row length: 2 x 2 RGBA needs 16 bytes, and a
// 1-bit image 10 pixels wide needs 2 bytes a row.
struct PngImage {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int depth = 8;
    Bytes rows;  // packed rows as the PNG stores them, top first
    std::vector<png_color> palette;
    Bytes paletteAlpha;    // tRNS of a palette image
    // A flag of its own, because 0 is a valid key value and could not also mean "no key".
    bool greyKey = false;  // a tRNS key colour on a grey image
    int greyKeyValue = 0;
};

// libpng hands over the stream piece by piece, so each piece goes to the end of the vector that
// MakePng registered as the io pointer.
inline void PngAppend(png_structp png, png_bytep data, size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passed explicitly because libpng would otherwise use its own flush, which takes the io pointer
// for a FILE*.
inline void PngNoFlush(png_structp) {}

inline Bytes MakePng(const PngImage& image)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in the libpng calls below jumps back here with a non-zero result, so a refused
    // image comes out as empty bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngAppend, PngNoFlush);
    // The header comes first: libpng checks the palette and the key against the colour type and
    // depth set here.
    png_set_IHDR(png, info, image.width, image.height, image.depth, image.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()), nullptr);
    // A grey key travels in the colour argument of png_set_tRNS, a palette's alphas in its array
    // argument, hence two separate calls.
    if (image.greyKey) {
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(image.greyKeyValue);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // Writes the chunks that precede the pixels, so palette and transparency must be set by now.
    png_write_info(png, info);
    const size_t rowBytes = image.rows.size() / image.height;
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rows.data() + rowBytes * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A w x h RGBA PNG of the given pixel bytes.
inline Bytes MakeRgbaPng(int width, int height, const Bytes& pixels)
{
    // Colour type and depth stay at their defaults, so pixels must hold width x height x 4 bytes.
    PngImage image;
    image.width = width;
    image.height = height;
    image.rows = pixels;
    return MakePng(image);
}

// A flat grey JPEG.
inline Bytes MakeGreyJpeg(int width, int height, uint8_t value)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // Must be set before jpeg_create_compress, which may already report. This standard manager
    // exits the process on an error, so there is no failure result as in MakePng.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and grows the memory itself; the caller frees
    // it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // Needs the colour space set above, and resets the quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row(width, value);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer pointer and size are final only after jpeg_finish_compress.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// The default frame covers the default 2 x 2 screen exactly. The indices are given top row first
// even for an interlaced image; MakeGif does the reordering.
struct GifImage {
    int screenWidth = 2;
    int screenHeight = 2;
    int left = 0, top = 0, width = 2, height = 2;
    std::vector<GifColorType> globalColours;  // empty: no global table
    std::vector<GifColorType> localColours;   // empty: no local table
    Bytes indices;                            // width x height
    // The block's packed byte: bit 0 makes transparentIndex count and the disposal method sits
    // from bit 2 up, so 9 is disposal 2 with transparency. 0 still writes a block.
    int controlFlags = -1;                    // -1: no graphic-control block
    int transparentIndex = 0;
    bool interlaced = false;  // rows stored in the four passes' order
};

// giflib takes any count other than length as a write error.
inline int GifAppend(GifFileType* gif, const GifByteType* data, int length)
{
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// giflib accepts only power-of-two counts and returns null for others, which would leave the table
// out. The map is a copy that the caller frees.
inline ColorMapObject* GifMap(const std::vector<GifColorType>& colours)
{
    if (colours.empty())
        return nullptr;
    return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

inline Bytes MakeGif(const GifImage& image)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    ColorMapObject* global = GifMap(image.globalColours);
    ColorMapObject* local = GifMap(image.localColours);
    EGifPutScreenDesc(gif, image.screenWidth, image.screenHeight, 8, 0, global);
    // The control block applies to the image that follows it, so it is written before the image
    // descriptor. The two zeros are the delay.
    if (image.controlFlags >= 0) {
        const GifByteType control[4] = {static_cast<GifByteType>(image.controlFlags), 0, 0,
                                        static_cast<GifByteType>(image.transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    // The interlace flag only marks the image; giflib stores the lines in the order they are put,
    // so the pass order is made below.
    EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced, local);
    std::vector<int> order;
    // First row and step of each pass. For 10 rows the order is 0, 8, then 4, then 2, 6, then 1,
    // 3, 5, 7, 9.
    const int starts[4] = {0, 4, 2, 1};
    const int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (image.interlaced ? 4 : 1); ++pass) {
        for (int y = image.interlaced ? starts[pass] : 0; y < image.height; y += image.interlaced ? steps[pass] : 1)
            order.push_back(y);
    }
    Bytes line;
    for (int y : order) {
        // A copy, since EGifPutLine masks the line it is given in place and the image is const.
        line.assign(image.indices.begin() + y * image.width, image.indices.begin() + (y + 1) * image.width);
        EGifPutLine(gif, line.data(), image.width);
    }
    // Closing writes the trailer, so out is complete only after this.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}
