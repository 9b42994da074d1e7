// TBitmap and BitmapLoader: DIB blocks in memory, BMP files read into them.
#include "data/BitmapDIB.h"

#include <cstring>

#include "vm/MemoryManager.h"

namespace {

// Builds, copies and reads images as single memory blocks whose header fields lie at fixed byte
// offsets, so a copied block describes itself. BitmapDIB_MakeBlock lays out blocks for
// GetScanLine, LoadFromStream and BitmapLoader_Create; ParseHeader and AttachPixels read one back
// into the members. A TBitmap owns at most one block and frees it with MemFree; a new size or
// format drops it, and GetScanLine makes a cleared one on demand. The small accessors go through
// memcpy because a field need not be aligned, such as the width at byte 18 of a BMP file.
uint32_t Get32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint16_t Get16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void Put32(uint8_t* p, uint32_t v)
{
    memcpy(p, &v, 4);
}

void Put16(uint8_t* p, uint16_t v)
{
    memcpy(p, &v, 2);
}

// Formats outside 1 to 7 count as 32 bits, which agrees with the default case of UpdateStride.
int32_t BitsOfFormat(int32_t format)
{
    static const int32_t kBits[] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? kBits[format] : 32;
}

}  // namespace

// Undoes BitsOfFormat for formats 1 to 7 (format 4 is 15 bits, and 15 gives 4 again), so a format
// survives being stored as a bit count in a block's header.
int32_t BitCountToPixelFormat(int32_t bits)
{
    switch (bits) {
    case 1:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 15:
        return 4;
    case 16:
        return 5;
    case 24:
        return 6;
    default:
        return 7;
    }
}

uint8_t* BitmapDIB_MakeBlock(int32_t width, int32_t height, int32_t bits, int32_t stride, int32_t* blockSize)
{
    // A negative stride or height counts as 0 and gives a block of the header alone. A 2 x 3 image
    // of 32 bits has stride 8 and takes 24 + 52 = 76 bytes.
    const size_t pixels = static_cast<size_t>(stride > 0 ? stride : 0) * static_cast<size_t>(height > 0 ? height : 0);
    const size_t size = pixels + DIB_HEADER_SIZE;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size));
    if (block == nullptr)
        FatalOutOfMemory(size);
    // Without the two signature bytes, each field lies two bytes earlier than in a BMP file: the
    // pixel offset at 8, not 10. Fields not written here stay 0 from the cleared allocation.
    Put32(block + 8, DIB_HEADER_SIZE);
    Put32(block + 12, 40);
    Put32(block + 16, static_cast<uint32_t>(width));
    Put32(block + 20, static_cast<uint32_t>(height));
    Put16(block + 24, 1);
    Put16(block + 26, static_cast<uint16_t>(bits));
    *blockSize = static_cast<int32_t>(size);
    return block;
}

TBitmap* TBitmap::Create()
{
    return new TBitmap();
}

TBitmap::~TBitmap()
{
    FreePixels();
}

void TBitmap::UpdateStride()
{
    // Rows are packed, unlike those of a BMP file: 5 pixels of 24 bits take 15 bytes here and 16
    // in a file.
    switch (m_format) {
    case 1:
        m_stride = m_width / 8;
        break;
    case 2:
        m_stride = m_width / 2;
        break;
    case 3:
        m_stride = m_width;
        break;
    case 4:
    case 5:
        m_stride = 2 * m_width;
        break;
    case 6:
        m_stride = 3 * m_width;
        break;
    default:
        m_stride = 4 * m_width;
        break;
    }
}

void TBitmap::SetWidth(int32_t width)
{
    // The block's header records the old width, so the block must go before the member changes.
    // Setting the same width keeps the pixels but still counts as a change.
    if (m_width != width)
        DropBlock();
    m_width = width;
    ++m_changes;
    UpdateStride();
}

void TBitmap::SetHeight(int32_t height)
{
    if (m_height != height)
        DropBlock();
    m_height = height;
    ++m_changes;
    UpdateStride();
}

void TBitmap::SetPixelFormat(int32_t format)
{
    if (m_format != format)
        DropBlock();
    m_format = format;
    ++m_changes;
    UpdateStride();
}

uint8_t* TBitmap::GetScanLine(int32_t row, uint8_t** address, int32_t* stride)
{
    // The block is made only here, from the size, format and stride set so far, so those have to
    // be set before the first call.
    if (m_block == nullptr) {
        m_block = BitmapDIB_MakeBlock(m_width, m_height, BitsOfFormat(m_format), m_stride, &m_blockSize);
        m_pixels = m_block + DIB_HEADER_SIZE;
    }
    if (stride != nullptr)
        *stride = m_stride;
    // The row number is not checked against the height; the caller must keep it in range.
    if (address != nullptr)
        *address = m_pixels + static_cast<ptrdiff_t>(row) * m_stride;
    return m_pixels;
}

void TBitmap::DropBlock()
{
    MemFree(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

void TBitmap::FreePixels()
{
    DropBlock();
    ++m_changes;
}

void TBitmap::ParseHeader()
{
    // Goes by the offset stored in the block itself, so it needs m_block set to a block with a
    // full header.
    m_pixels = m_block + Get32(m_block + 8);
    m_width = static_cast<int32_t>(Get32(m_block + 16));
    m_height = static_cast<int32_t>(Get32(m_block + 20));
    m_format = BitCountToPixelFormat(Get16(m_block + 26));
    UpdateStride();
}

void TBitmap::Assign(const IBitmap* other)
{
    // Dropping the block first would free the very pixels about to be copied.
    if (other == this)
        return;
    DropBlock();
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    const TBitmap* source = dynamic_cast<const TBitmap*>(other);
    // Pixels are copied only from another TBitmap that has a block; from any other source just the
    // width and height are taken.
    if (source != nullptr && source->m_block != nullptr) {
        m_block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(source->m_blockSize)));
        if (m_block == nullptr)
            FatalOutOfMemory(static_cast<size_t>(source->m_blockSize));
        memcpy(m_block, source->m_block, static_cast<size_t>(source->m_blockSize));
        m_blockSize = source->m_blockSize;
        ParseHeader();
    }
    ++m_changes;
}

void TBitmap::AttachPixels(uint8_t* block, int32_t size)
{
    // Takes ownership: the block is later released with MemFree, so it must come from the matching
    // allocator. Its pixels must be 32-bit, since format and stride are set without reading the
    // header's bit count.
    MemFree(m_block);
    m_block = block;
    m_blockSize = size;
    m_pixels = block + Get32(block + 8);
    m_width = static_cast<int32_t>(Get32(block + 16));
    m_height = static_cast<int32_t>(Get32(block + 20));
    m_format = 7;
    m_stride = 4 * m_width;
    ++m_changes;
}

bool TBitmap::LoadFromStream(const uint8_t* data, size_t size)
{
    // Dropped before any check, so each failing return leaves the bitmap without a block.
    FreePixels();
    // Signature, file header and the 40-byte info header.
    if (data == nullptr || size < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = Get32(data + 10);
    const uint32_t infoSize = Get32(data + 14);
    const int32_t width = static_cast<int32_t>(Get32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(Get32(data + 22));
    const int32_t bits = Get16(data + 28);
    const uint32_t compression = Get32(data + 30);
    uint32_t colours = Get32(data + 46);
    // A negative height marks rows stored top first. INT32_MIN is refused because its negation
    // does not fit an int32_t.
    if (infoSize < 40 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || compression != 0)
        return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    // At the limit, 16384 x 16384 x 4 is 2^30 bytes, which with the header still fits the int32_t
    // block size.
    if (width > 16384 || height > 16384)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    // Rows of a BMP file are padded to 4 bytes.
    const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
    // The offset is compared first so that size - pixelOffset cannot wrap below zero.
    if (pixelOffset > size || rowBytes * static_cast<size_t>(height) > size - pixelOffset)
        return false;
    const uint8_t* palette = nullptr;
    if (bits <= 8) {
        // The palette lies between the headers and the pixels; a count of 0
        // means as many entries as the depth has, of those that fit.
        const uint64_t paletteStart = 14ull + infoSize;
        if (paletteStart > pixelOffset)
            return false;
        // With a 40-byte info header the palette starts at 54; pixels at 118 leave room for (118 -
        // 54) / 4 = 16 entries.
        const uint64_t fit = (pixelOffset - paletteStart) / 4;
        const uint32_t most = 1u << bits;
        if (colours == 0 || colours > most)
            colours = fit < most ? static_cast<uint32_t>(fit) : most;
        if (colours == 0 || colours > fit)
            return false;
        palette = data + paletteStart;
    }

    uint8_t* block = BitmapDIB_MakeBlock(width, height, 32, width * 4, &m_blockSize);
    uint8_t* out = block + DIB_HEADER_SIZE;
    for (int32_t y = 0; y < height; ++y) {
        // Output rows run top first, so a bottom-up file is read from its last row: with height 3,
        // row 0 comes from file row 2.
        const uint8_t* row = data + pixelOffset + rowBytes * static_cast<size_t>(topDown ? y : height - 1 - y);
        for (int32_t x = 0; x < width; ++x, out += 4) {
            // File pixels are blue, green, red; the fourth byte of an
            // uncompressed 32-bit pixel is reserved, not alpha.
            const uint8_t* bgr;
            if (bits == 24) {
                bgr = row + x * 3;
            } else if (bits == 32) {
                bgr = row + x * 4;
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1 with
                // shift 4 and x = 3 reads the same byte with shift 0.
                const int32_t perByte = 8 / bits;
                const uint8_t byte = row[x / perByte];
                const int32_t shift = 8 - bits * (x % perByte + 1);
                const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
                static const uint8_t kBlack[3] = {0, 0, 0};
                // Palette entries take 4 bytes, blue first. An index past the palette reads as
                // black instead of running beyond it.
                bgr = index < colours ? palette + 4 * index : kBlack;
            }
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            out[3] = 255;
        }
    }
    m_block = block;
    m_pixels = block + DIB_HEADER_SIZE;
    m_width = width;
    m_height = height;
    m_format = 7;
    m_stride = 4 * width;
    ++m_changes;
    return true;
}

BitmapLoader* BitmapLoader_Create(const uint8_t* pixels, int32_t width, int32_t height)
{
    BitmapLoader* loader = new BitmapLoader();
    loader->m_block = BitmapDIB_MakeBlock(width, height, 32, width * 4, &loader->m_blockSize);
    // Copies width x height x 4 bytes, so the source must hold that many, already in red, green,
    // blue, alpha order. Null leaves the image all zero.
    if (pixels != nullptr)
        memcpy(loader->m_block + DIB_HEADER_SIZE, pixels, static_cast<size_t>(loader->m_blockSize) - DIB_HEADER_SIZE);
    loader->m_count = 1;
    return loader;
}

BitmapLoader::~BitmapLoader()
{
    MemFree(m_block);
}

TBitmap* BitmapLoader::CreateBitmap(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(m_blockSize)));
    if (copy == nullptr)
        FatalOutOfMemory(static_cast<size_t>(m_blockSize));
    memcpy(copy, m_block, static_cast<size_t>(m_blockSize));
    TBitmap* bitmap = TBitmap::Create();
    // The bitmap now owns the copy, so it may outlive the loader and be changed without touching
    // the loader's image.
    bitmap->AttachPixels(copy, m_blockSize);
    return bitmap;
}
