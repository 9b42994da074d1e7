// PNG through libpng: the one decode record, its bounded memory reader, the
// halving for the texture global scale, and the writer.
//
// libpng reports errors by calling back and jumping out of the library; the
// callbacks here print on the debug console and jump back to the call that
// set the jump point, so only plain data lives on the frames in between.
#include "image/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"

namespace {

// The one decoded image kept between calls. While it is non-null, DecodePNG and DecodePNGSize
// answer from it and do not look at the data they are given, so FreeDecodedPNG has to run before a
// different image can be decoded.
DecodedPNG* s_record = nullptr;
// Stays at 1 or more, because the setter turns anything lower into 1; DecodePNG reads it only when
// asked to halve.
int32_t s_globalScale = 1;

// libpng requires that an error handler does not return. The jump lands at the setjmp made last
// for this png, which is why ReadHeader, ReadPNG and PNG_Encode each set their own.
void OnError(png_structp png, png_const_charp message)
{
    DebugConsole->Output("libpng: %s\n", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp message)
{
    DebugConsole->Output("libpng warning: %s\n", message);
}

// Copies the next n bytes; a read past the end of the data is a libpng error
// (the image is cut off).
void PNG_ReadFromMemory(png_structp png, png_bytep destination, size_t n)
{
    DecodedPNG* record = static_cast<DecodedPNG*>(png_get_io_ptr(png));
    // Cannot wrap: the position starts at 8 in data of at least 8 bytes, and a read longer than
    // what is left is refused before the position moves.
    const uint32_t left = static_cast<uint32_t>(record->size) - record->position;
    if (n > left)
        png_error(png, "the image data ends early");
    memcpy(destination, record->data + record->position, n);
    record->position += static_cast<uint32_t>(n);
}

// Frees only libpng's structures; pixels and rows stay with the record. Clearing the three fields
// makes a second call harmless, which happens when Fail has run and FreeDecodedPNG follows.
void DestroyRead(DecodedPNG* record)
{
    if (record->read != nullptr) {
        png_structp read = record->read;
        png_infop info = record->info;
        png_infop endInfo = record->endInfo;
        png_destroy_read_struct(&read, info != nullptr ? &info : nullptr, endInfo != nullptr ? &endInfo : nullptr);
    }
    record->read = nullptr;
    record->info = nullptr;
    record->endInfo = nullptr;
}

// Returns false so that a failing step can end with "return Fail(record)". Pixels and rows already
// allocated remain in the record for FreeDecodedPNG.
bool Fail(DecodedPNG* record)
{
    record->error = 1;
    DestroyRead(record);
    DebugConsole->Output("ReadPNG :: a PNG error occured\n");
    return false;
}

// The common part of ReadPNG and ReadPNGInfo: everything up to the updated
// header, with every result set up as 8-bit RGBA.
bool ReadHeader(DecodedPNG* record)
{
    // The size test has to come before png_sig_cmp, which reads eight bytes.
    if (record->data == nullptr || record->size < 8 || png_sig_cmp(record->data, 0, 8) != 0) {
        DebugConsole->Output("Not a PNG\n");
        return Fail(record);
    }
    record->read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (record->read == nullptr)
        return Fail(record);
    record->info = png_create_info_struct(record->read);
    record->endInfo = record->info != nullptr ? png_create_info_struct(record->read) : nullptr;
    // One test covers both info structures, since endInfo is also left null when info could not be
    // created.
    if (record->endInfo == nullptr)
        return Fail(record);
    png_structp png = record->read;
    png_infop info = record->info;
    // Covers every libpng call in the rest of this function. What must be released is held in the
    // record and not in locals, so Fail finds it after a jump.
    if (setjmp(png_jmpbuf(png)))
        return Fail(record);
    // Makes libpng refuse larger sides while it reads the header, before ReadPNG allocates
    // anything from them.
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    // Goes together with png_set_sig_bytes below: reading starts after the eight signature bytes
    // already checked, and libpng is told not to expect them again.
    record->position = 8;
    png_set_read_fn(png, record, PNG_ReadFromMemory);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p colour = nullptr;
    // A palette with tRNS entries gets its alpha channel from the palette expansion, so it must
    // not receive the opaque filler as well; that would give five bytes a pixel.
    const bool paletteAlpha = type == PNG_COLOR_TYPE_PALETTE &&
                              png_get_tRNS(png, info, &alphas, &alphaCount, &colour) != 0 && alphaCount != 0;
    if (depth == 16)
        png_set_strip_16(png);
    // Grey with or without alpha. A 2-bit grey pixel is widened to 8 bits, repeated into three
    // channels and then given the filler 255, making four bytes; grey with alpha keeps its own
    // alpha.
    if ((type & PNG_COLOR_MASK_COLOR) == 0) {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    // Grey and RGB images keep no transparency from a tRNS chunk: only a
    // palette's transparency becomes alpha.
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB || (type == PNG_COLOR_TYPE_PALETTE && !paletteAlpha))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    record->width = static_cast<int32_t>(width);
    record->height = static_cast<int32_t>(height);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    png_set_interlace_handling(png);
    // Applies the transformations requested above, so they must all come before it. From here
    // png_get_rowbytes describes the converted rows, not those stored in the file.
    png_read_update_info(png, info);
    // ReadPNG spaces its rows width x 4 bytes apart, 400 for a width of 100, so any other row size
    // would not match its buffer. The error jumps to the setjmp above and ends in Fail.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        png_error(png, "the image does not reduce to 8-bit RGBA");
    return true;
}

}  // namespace

bool ReadPNG(DecodedPNG* record)
{
    if (!ReadHeader(record))
        return false;
    png_structp png = record->read;
    // A new jump point is needed because ReadHeader has returned, and jumping into a frame that is
    // gone is undefined.
    if (setjmp(png_jmpbuf(png)))
        return Fail(record);
    const size_t rowBytes = static_cast<size_t>(record->width) * 4;
    const size_t height = static_cast<size_t>(record->height);
    // A buffer already in the record is decoded into as it is, and so has to hold width x height x
    // 4 bytes.
    if (record->pixels == nullptr) {
        record->pixels = static_cast<uint8_t*>(MEM_ALLOC(rowBytes * height));
        if (record->pixels == nullptr)
            FatalOutOfMemory(rowBytes * height);
    }
    MemFree(record->rows);
    record->rows = static_cast<uint8_t**>(MEM_ALLOC(sizeof(uint8_t*) * height));
    if (record->rows == nullptr)
        FatalOutOfMemory(sizeof(uint8_t*) * height);
    // All rows point into the one block, top row first, so the decoded image is contiguous. An
    // error during the read loses neither allocation, as both belong to the record.
    for (size_t i = 0; i < height; ++i)
        record->rows[i] = record->pixels + i * rowBytes;
    png_read_image(png, record->rows);
    return true;
}

bool ReadPNGInfo(DecodedPNG* record)
{
    return ReadHeader(record);
}

// Ends the life of the pixels returned by DecodePNG and of the record returned by
// DecodedPNG_Current.
void FreeDecodedPNG()
{
    if (s_record == nullptr)
        return;
    DestroyRead(s_record);
    MemFree(s_record->pixels);
    MemFree(s_record->rows);
    delete s_record;
    s_record = nullptr;
}

const DecodedPNG* DecodedPNG_Current()
{
    return s_record;
}

// The returned pixels belong to the kept record: callers release them through FreeDecodedPNG, not
// directly. On failure the result is null, both sides are -1 and no record is kept, so the next
// call decodes afresh.
const uint8_t* DecodePNG(const void* data, int32_t size, int32_t* width, int32_t* height, bool halve)
{
    int32_t scale = halve ? s_globalScale : 1;
    if (s_record == nullptr) {
        s_record = new DecodedPNG();
        s_record->data = static_cast<const uint8_t*>(data);
        s_record->size = size;
        if (!ReadPNG(s_record)) {
            FreeDecodedPNG();
            *width = -1;
            *height = -1;
            return nullptr;
        }
        // Each pass halves both sides and the remaining scale: 256 x 64 at scale 4 becomes 128 x
        // 32, then 64 x 16. It stops early when a side reaches 1, so 5 x 3 at scale 4 ends at 2 x
        // 1. Source and destination are the same buffer.
        while (scale > 1 && s_record->width >= 2 && s_record->height >= 2) {
            PNG_HalveImage(s_record->width / 2, s_record->height / 2, s_record->pixels, s_record->width,
                           s_record->height, s_record->pixels);
            s_record->width /= 2;
            s_record->height /= 2;
            scale /= 2;
        }
    }
    *width = s_record->width;
    *height = s_record->height;
    return s_record->pixels;
}

// Reads only the header, so no pixels are allocated. A record that is already kept supplies the
// size instead, and is freed as well, which invalidates pixels obtained from it earlier.
bool DecodePNGSize(const void* data, int32_t size, int32_t* width, int32_t* height)
{
    if (s_record == nullptr) {
        s_record = new DecodedPNG();
        s_record->data = static_cast<const uint8_t*>(data);
        s_record->size = size;
        if (!ReadPNGInfo(s_record)) {
            FreeDecodedPNG();
            *width = -1;
            *height = -1;
            return false;
        }
    }
    *width = s_record->width;
    *height = s_record->height;
    FreeDecodedPNG();
    return true;
}

// Averages the 2 x 2 source pixels at each sampled position. Halving may run in place, since the
// pixels still to be read lie beyond the one being written.
void PNG_HalveImage(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src)
{
    if (dw <= 0 || dh <= 0)
        return;
    // Steps in 16.16 fixed point, computed in 64 bits because 32768 x 65536 already overflows 32.
    // Going from 5 columns to 2 gives a step of 2.5: the samples start at columns 0 and 2, and
    // column 4 is not used.
    const int64_t xs = (int64_t{sw} * 65536) / dw;
    const int64_t ys = (int64_t{sh} * 65536) / dh;
    for (int32_t i = 0; i < dh; ++i) {
        const int64_t y = (i * ys) >> 16;
        // Halving never reads past the last row or column, but any other
        // pair of sizes may: such a pixel pairs with itself.
        const int64_t y1 = y + 1 < sh ? y + 1 : y;
        for (int32_t j = 0; j < dw; ++j) {
            const int64_t x = (j * xs) >> 16;
            const int64_t x1 = x + 1 < sw ? x + 1 : x;
            const uint8_t* a = src + (y * sw + x) * 4;
            const uint8_t* b = src + (y * sw + x1) * 4;
            const uint8_t* c = src + (y1 * sw + x) * 4;
            const uint8_t* d = src + (y1 * sw + x1) * 4;
            uint8_t out[4];
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k]) / 4);
            memcpy(dst + (static_cast<int64_t>(i) * dw + j) * 4, out, 4);
        }
    }
}

// Takes effect at the next decode; an image already kept is not resized.
void Image_SetTextureGlobalScale(int32_t scale)
{
    s_globalScale = scale > 0 ? scale : 1;
}

namespace {

struct PngOutput {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

void PNGWrite_Write(png_structp png, png_bytep data, size_t length)
{
    PngOutput* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (out->size + length > out->capacity) {
        // Doubling keeps the number of reallocations low: a first write of 10000 bytes goes from
        // 4096 through 8192 to 16384.
        size_t capacity = out->capacity > 0 ? out->capacity * 2 : 4096;
        while (capacity < out->size + length)
            capacity *= 2;
        if (MEM_REALLOC_PTR(out->bytes, capacity) == nullptr)
            FatalOutOfMemory(capacity);
        out->capacity = capacity;
    }
    memcpy(out->bytes + out->size, data, length);
    out->size += length;
}

// Nothing is buffered beyond the memory block, so there is nothing to flush.
void PNGWrite_Flush(png_structp) {}

// The stages of a write, each with the message its failure gives.
const char* const kStageFailures[] = {
    "[write_png_file] Error during init_io\n",
    "[write_png_file] Error during writing header\n",
    "[write_png_file] Error during writing bytes\n",
    "[write_png_file] Error during end of write\n",
};

}  // namespace

// Expects tightly packed RGBA rows, top row first. The caller owns the returned block and frees it
// with MemFree; on failure the result is null and the size 0.
uint8_t* PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, int32_t* size)
{
    *size = 0;
    if (pixels == nullptr || width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) {
        DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return nullptr;
    }
    PngOutput out;
    png_bytep* rows = static_cast<png_bytep*>(MEM_ALLOC(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (rows == nullptr)
        FatalOutOfMemory(sizeof(png_bytep) * static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(pixels + static_cast<size_t>(i) * static_cast<size_t>(width) * 4);
    // Index into kStageFailures, raised before each step. It is volatile because a plain local
    // changed after setjmp has no defined value once longjmp returns there.
    volatile int stage = 0;
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole->Output("%s", kStageFailures[stage]);
        png_destroy_write_struct(&png, &info);
        MemFree(rows);
        MemFree(out.bytes);
        return nullptr;
    }
    png_set_write_fn(png, &out, PNGWrite_Write, PNGWrite_Flush);
    stage = 1;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = 2;
    png_write_image(png, rows);
    stage = 3;
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    MemFree(rows);
    *size = static_cast<int32_t>(out.size);
    return out.bytes;
}

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (name == nullptr)
        return false;
    int32_t size = 0;
    // Encoding finishes in memory first, so a failed encode never reaches the save file.
    uint8_t* bytes = PNG_Encode(pixels, width, height, &size);
    if (bytes == nullptr)
        return false;
    const bool written = LoadSave_WriteSaveFile(name, bytes, static_cast<size_t>(size));
    MemFree(bytes);
    return written;
}
