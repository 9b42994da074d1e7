// Compressed images in memory: PNG (libpng), JPEG (libjpeg's IJG interface)
// and GIF (giflib) decoded to 32-bit pixels, and PNG files written from them.
//
// Every decoder hands back width x height pixels, rows top to bottom, packed,
// each pixel the bytes red, green, blue, alpha (255 opaque), 8 bits per
// channel whatever the file's depth: 16-bit channels are reduced, grey below
// 8 bits expanded, palettes looked up. The bitmaps (Bitmap32.h) and textures
// take these bytes over unchanged.
//
// Invariants:
// - No decoder reads outside the bytes it was given: the library's reads are
//   bounded by the data's size, and a cut-off image fails (null) instead of
//   reading on. A library error fails the decode; it never ends the program.
// - Images larger than IMAGE_MAX_SIDE on a side are refused.
// - There is one PNG decode record in the program (as the texture pages
//   expect): DecodePNG keeps its pixels until FreeDecodedPNG, and a second
//   DecodePNG before that returns the same image again.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t IMAGE_MAX_SIDE = 16384;

struct png_struct_def;
struct png_info_def;

struct DecodedPNG {
    uint8_t error = 0;  // 1 after a failed read
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    png_struct_def* read = nullptr;
    png_info_def* info = nullptr;
    png_info_def* endInfo = nullptr;
    uint8_t* pixels = nullptr;  // row bytes x height
    uint8_t** rows = nullptr;   // one pointer per row into pixels
    uint32_t position = 0;      // the memory reader's next byte
};

// Decodes the record's data into its pixel buffer; false (error byte set)
// when it is not a PNG or libpng reports an error.
bool ReadPNG(DecodedPNG* record);
// The same up to the image header: width and height, no pixels.
bool ReadPNGInfo(DecodedPNG* record);

// The pixels of a PNG, owned by the decode record (free with
// FreeDecodedPNG). halve: the texture global scale applies (each factor of
// two halves the image while both sides are at least 2). Null with width and
// height -1 on failure.
const uint8_t* DecodePNG(const void* data, int32_t size, int32_t* width, int32_t* height, bool halve);
// The size of a PNG without decoding its pixels; frees the decode record.
bool DecodePNGSize(const void* data, int32_t size, int32_t* width, int32_t* height);
void FreeDecodedPNG();
// The decode record while one exists (null otherwise).
const DecodedPNG* DecodedPNG_Current();

// 2x2 box filter of 4-byte pixels from sw x sh to dw x dh; dst may be src.
void PNG_HalveImage(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src);

// The texture global scale (a power of two, 1 by default) that DecodePNG
// applies when asked to halve.
void Image_SetTextureGlobalScale(int32_t scale);

// New pixels (free with MemFree), or null.
uint8_t* GIF_Decode(const void* data, int32_t size, int32_t* width, int32_t* height);
uint8_t* JPEG_Decode(const void* data, int32_t size, int32_t* width, int32_t* height);

// A PNG image (8-bit RGBA, no interlace) of the pixels in a new block (free
// with MemFree); null on failure.
uint8_t* PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, int32_t* size);
// Writes the pixels as a PNG file of that name in the save area, creating its
// folders; false when the name is refused or the file cannot be written.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
