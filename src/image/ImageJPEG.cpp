// JPEG through libjpeg's IJG interface, from memory.
//
// libjpeg's standard error manager ends the process on a fatal error; the
// manager here prints the library's message on the debug console and jumps
// back to JPEG_Decode, which fails. The memory source never hands the
// library bytes past the data: a read past its end is an error, and so is a
// scan that meets a marker before its blocks are all there, so a cut-off
// image fails at once rather than being decoded on over made-up rows (a
// header of a few bytes may claim 16384 x 16384 pixels).
#include "image/Image.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "console/Console.h"
#include "vm/MemoryManager.h"

namespace {

struct JpegErrors {
    jpeg_error_mgr standard;
    jmp_buf jump;
};

struct JpegSource {
    jpeg_source_mgr manager;
};

void OnErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    DebugConsole->Output("libjpeg: %s\n", text);
}

// A scan that meets a marker before its blocks are all there is cut off as
// surely as data that ends: it fails rather than being filled with made-up
// blocks to the size the header claims. Other warnings go to the console.
void OnEmit(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        (*info->err->error_exit)(info);
    if (level < 0 || level <= info->err->trace_level)
        (*info->err->output_message)(info);
}

void JPEGSource_Init(j_decompress_ptr) {}
void JPEGSource_Term(j_decompress_ptr) {}

// Asked for more bytes: there are none past the data.
boolean JPEGSource_Fill(j_decompress_ptr info)
{
    info->err->msg_code = JERR_INPUT_EOF;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    return FALSE;
}

// A skip past the end consumes what is left.
void JPEGSource_Skip(j_decompress_ptr info, long n)
{
    if (n <= 0)
        return;
    jpeg_source_mgr& manager = *info->src;
    if (static_cast<unsigned long>(n) <= manager.bytes_in_buffer) {
        manager.next_input_byte += n;
        manager.bytes_in_buffer -= static_cast<size_t>(n);
    } else {
        manager.next_input_byte += manager.bytes_in_buffer;
        manager.bytes_in_buffer = 0;
    }
}

// The decode proper; pixels and rows are handed back through the pointers so
// that a jump out of the library leaves them to the caller to free.
bool Decode(jpeg_decompress_struct* info, JpegErrors* errors, const void* data, int32_t size, JpegSource** out,
            uint8_t** pixels, uint8_t** row, int32_t* width, int32_t* height)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    JpegSource* source = static_cast<JpegSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    source->manager.init_source = JPEGSource_Init;
    source->manager.fill_input_buffer = JPEGSource_Fill;
    source->manager.skip_input_data = JPEGSource_Skip;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = JPEGSource_Term;
    source->manager.next_input_byte = static_cast<const JOCTET*>(data);
    source->manager.bytes_in_buffer = static_cast<size_t>(size);
    info->src = &source->manager;
    *out = source;
    int header;
    while ((header = jpeg_read_header(info, FALSE)) == JPEG_HEADER_TABLES_ONLY) {
    }
    if (header != JPEG_HEADER_OK)
        return false;
    if (info->image_width == 0 || info->image_height == 0 || info->image_width > IMAGE_MAX_SIDE ||
        info->image_height > IMAGE_MAX_SIDE)
        return false;
    jpeg_start_decompress(info);
    const size_t w = info->output_width;
    const size_t h = info->output_height;
    const int components = info->output_components;
    *row = static_cast<uint8_t*>(MEM_ALLOC(w * static_cast<size_t>(components)));
    // Not cleared: every row is written as it is decoded, and a header may
    // claim far more rows than the data holds.
    *pixels = static_cast<uint8_t*>(MEM_ALLOC(w * h * 4));
    if (*row == nullptr || *pixels == nullptr)
        FatalOutOfMemory(w * h * 4);
    while (info->output_scanline < info->output_height) {
        uint8_t* out = *pixels + static_cast<size_t>(info->output_scanline) * w * 4;
        JSAMPROW rows[1] = {*row};
        if (jpeg_read_scanlines(info, rows, 1) != 1)
            return false;
        const uint8_t* in = *row;
        for (size_t x = 0; x < w; ++x, out += 4) {
            switch (components) {
            case 1:
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
                break;
            case 3:
                memcpy(out, in + x * 3, 3);
                out[3] = 255;
                break;
            case 4:
                memcpy(out, in + x * 4, 4);
                break;
            default:
                memset(out, 0, 4);
                break;
            }
        }
    }
    jpeg_finish_decompress(info);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

}  // namespace

uint8_t* JPEG_Decode(const void* data, int32_t size, int32_t* width, int32_t* height)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    // Cleared, so that destroying it is safe whatever point an error
    // stopped the creation at.
    jpeg_decompress_struct info;
    memset(&info, 0, sizeof info);
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = OnErrorExit;
    errors.standard.output_message = OnMessage;
    errors.standard.emit_message = OnEmit;
    JpegSource* source = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* row = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    const bool decoded = Decode(&info, &errors, data, size, &source, &pixels, &row, &w, &h) && source != nullptr;
    jpeg_destroy_decompress(&info);
    MemFree(row);
    if (!decoded) {
        MemFree(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}
