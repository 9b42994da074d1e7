// CBitmap32: fills, gradients, conversions from DIB bitmaps, background
// removal, edge smoothing, alpha transfer and resizing.
#include "data/Bitmap32.h"

#include <cstring>

#include "data/BitmapDIB.h"
#include "render/Colour.h"
#include "vm/MemoryManager.h"

namespace {

// Builds, converts and edits 32-bit images held in one block of rows without padding. Allocate is
// where most methods get their block and set the size fields and the valid flag, and Reset is the
// way back to empty. Conversions reset first, copy rows from a DIB bitmap, then may key out a
// background colour, bleed colours into the holes and soften their edges, in that order. Pixel
// words carry alpha in the top byte, which this mask picks out.
constexpr uint32_t kAlpha = 0xFF000000u;

// A script colour (red in the low byte) as an opaque pixel word: the bytes
// red, green, blue, alpha.
uint32_t PixelOfColour(uint32_t colour)
{
    // A script colour has no alpha, so its top byte is dropped and full alpha put in: 0x0000FF
    // becomes 0xFF0000FF.
    return kAlpha | (colour & 0xFFFFFF);
}

}  // namespace

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour)
{
    // Sides below 1 are raised to 1, so the bitmap always has at least one pixel to fill.
    Allocate(width < 1 ? 1 : width, height < 1 ? 1 : height, false);
    const uint32_t pixel = PixelOfColour(colour);
    for (int32_t i = 0; i < m_width * m_height; ++i)
        m_pixels[i] = pixel;
}

CBitmap32::~CBitmap32()
{
    MemFree(m_pixels);
}

// Clears the pointer and sizes along with the flag, so a later Allocate or the destructor does not
// free the block twice.
void CBitmap32::Reset()
{
    MemFree(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = m_byteSize = 0;
}

// Replaces the block and leaves the old pixels behind. Without clear the new ones are undefined,
// so the caller must write them all.
void CBitmap32::Allocate(int32_t width, int32_t height, bool clear)
{
    MemFree(m_pixels);
    // The product is formed in size_t, so the multiplication is not done in 32 bits. An empty
    // image still gets 4 bytes, which keeps a valid bitmap's pointer non-null.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_pixels =
        static_cast<uint32_t*>(clear ? MEM_ALLOC_CLEAR(bytes > 0 ? bytes : 4) : MEM_ALLOC(bytes > 0 ? bytes : 4));
    if (m_pixels == nullptr)
        FatalOutOfMemory(bytes);
    m_valid = true;
    m_width = width;
    m_height = height;
    m_byteSize = static_cast<int32_t>(bytes);
}

// Fills the image with a blend from c1 to c2. Kind 0 runs across, 1 runs down, 2 goes from all
// edges inwards, 3 is elliptical, 4 goes from left and right to the middle, and 5 from top and
// bottom. Any other kind, or a side below 1, leaves opaque black.
void CBitmap32::InitGradient(int32_t w, int32_t h, uint32_t c1, uint32_t c2, int32_t kind)
{
    const int32_t width = w < 1 ? 1 : w;
    const int32_t height = h < 1 ? 1 : h;
    Allocate(width, height, false);
    for (int32_t i = 0; i < width * height; ++i)
        m_pixels[i] = kAlpha;
    if (w < 1 || h < 1)
        return;
    // Half the shorter side is the number of steps from the edge to the middle, used by kinds 2
    // and 3.
    const double g = (w < h ? w : h) * 0.5;
    auto put = [&](int32_t x, int32_t y, uint32_t colour) { m_pixels[y * width + x] = PixelOfColour(colour); };
    if (kind == 3) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x)
                put(x, y, c1);
        }
        // Draws ever smaller ellipses over each other, each one pixel further in. For 4 x 4, g is
        // 2: s = 0 has radius 2 and blend 0, s = 1 has radius 1 and blend 0.5. The order matters,
        // as later ellipses must cover the middle of earlier ones. Since s stays below g, neither
        // radius reaches 0 and the divisions hold.
        for (int32_t s = 0; s < g; ++s) {
            const uint32_t colour = Colour_Lerp(c1, c2, s / g);
            const double rx = (w - 2.0 * s) * 0.5;
            const double ry = (h - 2.0 * s) * 0.5;
            for (int32_t y = s; y < h - s; ++y) {
                for (int32_t x = s; x < w - s; ++x) {
                    const double dx = x - w * 0.5;
                    const double dy = y - h * 0.5;
                    if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0)
                        put(x, y, colour);
                }
            }
        }
        return;
    }
    if (kind < 0 || kind > 5)
        return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Distance to the nearer side edge: for a width of 5 the columns give 0, 1, 2, 1, 0.
            // Kind 4 divides these by 2.5, for blends of 0, 0.4, 0.8, 0.4, 0.
            const int32_t fromX = x < w - 1 - x ? x : w - 1 - x;
            const int32_t fromY = y < h - 1 - y ? y : h - 1 - y;
            double t = 0.0;
            switch (kind) {
            case 0:
                // Dividing by w and not w - 1 means the last column stops short of c2: a width of
                // 4 gives 0, 0.25, 0.5 and 0.75.
                t = static_cast<double>(x) / w;
                break;
            case 1:
                t = static_cast<double>(y) / h;
                break;
            case 2:
                t = (fromX < fromY ? fromX : fromY) / g;
                break;
            case 4:
                t = fromX / (w * 0.5);
                break;
            default:
                t = fromY / (h * 0.5);
                break;
            }
            put(x, y, Colour_Lerp(c1, c2, t));
        }
    }
}

// Takes formats 6 and 7, with 3 and 4 bytes per pixel, and gives every pixel full alpha, dropping
// any the source had. A null image, another format or a negative side leaves the bitmap empty.
void CBitmap32::ConvertOpaque(const IBitmap* image, bool removeBackground, bool smooth)
{
    Reset();
    const int32_t format = image != nullptr ? image->GetPixelFormat() : 0;
    if (format != 6 && format != 7)
        return;
    IBitmap* source = const_cast<IBitmap*>(image);
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    if (width < 0 || height < 0)
        return;
    Allocate(width, height, false);
    const int32_t step = format == 6 ? 3 : 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        source->GetScanLine(y, &row, nullptr);
        uint8_t* out = reinterpret_cast<uint8_t*>(m_pixels + static_cast<size_t>(y) * width);
        for (int32_t x = 0; x < width; ++x) {
            memcpy(out + x * 4, row + x * step, 3);
            out[x * 4 + 3] = 255;
        }
    }
    // Smoothing happens only together with removal, since without removal this conversion leaves
    // no transparent pixels to smooth around.
    if (removeBackground) {
        RemoveBackground();
        if (smooth)
            SmoothEdges();
    }
}

// Accepts only format 7, whose rows are copied with their alpha as they stand. Anything else, a
// format 6 image included, leaves the bitmap empty rather than falling back to the opaque
// conversion.
void CBitmap32::ConvertWithAlpha(const IBitmap* image, bool removeBackground, bool smooth)
{
    Reset();
    if (image == nullptr || image->GetPixelFormat() != 7 || image->GetWidth() < 0 || image->GetHeight() < 0)
        return;
    IBitmap* source = const_cast<IBitmap*>(image);
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    Allocate(width, height, false);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        source->GetScanLine(y, &row, nullptr);
        memcpy(m_pixels + static_cast<size_t>(y) * width, row, static_cast<size_t>(width) * 4);
    }
    if (removeBackground) {
        RemoveBackground();
        if (smooth)
            SmoothEdges();
    }
}

// Every image the bitmaps hold is 24 or 32 bits (BMP files are converted as
// they are read), so any format is the opaque conversion.
void CBitmap32::ConvertAny(const IBitmap* image, bool removeBackground, bool smooth)
{
    ConvertOpaque(image, removeBackground, smooth);
}

void CBitmap32::Convert(const IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha)
{
    if (keepAlpha)
        ConvertWithAlpha(image, removeBackground, smooth);
    else
        ConvertAny(image, removeBackground, smooth);
}

void CBitmap32::Copy(const CBitmap32& other)
{
    // Without this test the Reset below would free the pixels about to be copied.
    if (&other == this)
        return;
    Reset();
    if (!other.m_valid)
        return;
    Allocate(other.m_width, other.m_height, false);
    // Allocate has just set m_byteSize from the same sides, so it matches the source's block.
    memcpy(m_pixels, other.m_pixels, static_cast<size_t>(m_byteSize));
}

// Cuts out a rectangle that must lie wholly inside the source; it is not clipped, and one that
// sticks out leaves this bitmap empty.
void CBitmap32::CopyRect(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (&other == this)
        return;
    Reset();
    // The sums are made in 64 bits, so a large x plus width cannot wrap round and pass the test.
    if (!other.m_valid || x < 0 || y < 0 || width < 0 || height < 0 || int64_t{other.m_width} < int64_t{x} + width ||
        int64_t{other.m_height} < int64_t{y} + height)
        return;
    Allocate(width, height, false);
    for (int32_t row = 0; row < height; ++row)
        memcpy(m_pixels + static_cast<size_t>(row) * width,
               other.m_pixels + static_cast<size_t>(y + row) * other.m_width + x, static_cast<size_t>(width) * 4);
}

void CBitmap32::Assign(const CBitmap32& other)
{
    Copy(other);
}

// Returns left, top, right and bottom, both ends inclusive, in a block the caller must free. Any
// non-zero alpha counts as opaque. One such pixel at (2, 1) gives 2, 1, 2, 1.
int32_t* CBitmap32::GetOpaqueBounds() const
{
    int32_t* box = static_cast<int32_t*>(MEM_ALLOC_CLEAR(4 * sizeof(int32_t)));
    if (box == nullptr)
        FatalOutOfMemory(4 * sizeof(int32_t));
    if (!m_valid || m_width == 0 || m_height == 0)
        return box;
    // The minimums start at the far corner and the maximums at the cleared 0. With no opaque pixel
    // they stay so: a 4 x 4 image then gives 3, 3, 0, 0, with left beyond right.
    box[0] = m_width - 1;
    box[1] = m_height - 1;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if ((m_pixels[static_cast<size_t>(y) * m_width + x] & kAlpha) == 0)
                continue;
            if (x < box[0])
                box[0] = x;
            if (y < box[1])
                box[1] = y;
            if (x > box[2])
                box[2] = x;
            if (y > box[3])
                box[3] = y;
        }
    }
    return box;
}

// Makes a new format 7 bitmap with the alpha kept. The caller deletes it, and gets null from an
// empty bitmap.
TBitmap* CBitmap32::ToBitmap() const
{
    if (!m_valid)
        return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    bitmap->SetPixelFormat(7);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = nullptr;
        bitmap->GetScanLine(y, &row, nullptr);
        memcpy(row, m_pixels + static_cast<size_t>(y) * m_width, static_cast<size_t>(m_width) * 4);
    }
    return bitmap;
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid || m_width == 0 || m_height == 0)
        return;
    // The key colour is the first pixel of the last row. Alpha is left out of the comparison, so
    // pixels of that colour match whatever their alpha.
    const uint32_t key = m_pixels[static_cast<size_t>(m_width) * (m_height - 1)] & 0xFFFFFF;
    for (int32_t i = 0; i < m_width * m_height; ++i) {
        if ((m_pixels[i] & 0xFFFFFF) == key)
            m_pixels[i] &= 0xFFFFFF;
    }
    // The cleared pixels still hold the key colour, which would show as a fringe when the image is
    // drawn with filtering; bleeding replaces it next to visible pixels.
    BleedTransparentEdges();
}

// Gives each transparent pixel the colour of its first visible neighbour, tried left, right,
// above, below. Its alpha stays 0, so a pixel just filled is no source for the next one and the
// colour spreads by one pixel only.
void CBitmap32::BleedTransparentEdges()
{
    if (!m_valid)
        return;
    static const int kOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            uint32_t& pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
            if ((pixel & kAlpha) != 0)
                continue;
            for (const auto& offset : kOffsets) {
                const int32_t nx = x + offset[0];
                const int32_t ny = y + offset[1];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                    continue;
                const uint32_t neighbour = m_pixels[static_cast<size_t>(ny) * m_width + nx];
                if ((neighbour & kAlpha) != 0) {
                    pixel = neighbour & 0xFFFFFF;
                    break;
                }
            }
        }
    }
}

// Each transparent pixel takes 32 off the alpha of the pixels around it, diagonals included. An
// opaque pixel beside one hole ends at 223, beside three at 159.
void CBitmap32::SmoothEdges()
{
    if (!m_valid)
        return;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if ((m_pixels[static_cast<size_t>(y) * m_width + x] & kAlpha) != 0)
                continue;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                        continue;
                    uint32_t& pixel = m_pixels[static_cast<size_t>(ny) * m_width + nx];
                    // The test keeps the subtraction from wrapping below zero. A pixel starting at
                    // 255 stops at 31 after seven steps, so it stays visible and is not itself
                    // taken for a hole later in the scan.
                    if (pixel >= 0x20000000u)
                        pixel -= 0x20000000u;
                }
            }
        }
    }
}

// Uses the other image's brightness as a mask, over the area both share; pixels outside it keep
// their alpha.
void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!m_valid || other == nullptr || !other->m_valid)
        return;
    const int32_t width = m_width < other->m_width ? m_width : other->m_width;
    const int32_t height = m_height < other->m_height ? m_height : other->m_height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t source = other->m_pixels[static_cast<size_t>(y) * other->m_width + x];
            const uint32_t mean = ((source & 0xFF) + ((source >> 8) & 0xFF) + ((source >> 16) & 0xFF)) / 3;
            uint32_t& pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
            // Alpha is only ever lowered. A mask pixel of 30, 60, 90 has a mean of 60: alpha 255
            // becomes 60, while alpha 40 stays.
            if ((pixel >> 24) > mean)
                pixel = (pixel & 0xFFFFFF) | (mean << 24);
        }
    }
}

// Scales by picking the nearest lower source pixel, without blending. Sides of 0 or less, or the
// present size, change nothing.
void CBitmap32::Resize(int32_t width, int32_t height)
{
    if (!m_valid || width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    uint32_t* pixels = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(bytes));
    if (pixels == nullptr)
        FatalOutOfMemory(bytes);
    for (int32_t y = 0; y < height; ++y) {
        const int64_t sy = int64_t{y} * m_height / height;
        for (int32_t x = 0; x < width; ++x) {
            // From width 4 to 2 the columns 0 and 1 read 0 and 2; from 4 to 8, column 3 reads 1.
            // Rounding down keeps the index below the old width, and 64 bits keep the product from
            // overflowing.
            const int64_t sx = int64_t{x} * m_width / width;
            pixels[static_cast<size_t>(y) * width + x] = m_pixels[sy * m_width + sx];
        }
    }
    // The old block is freed only now, as the loop above still reads from it.
    MemFree(m_pixels);
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_byteSize = static_cast<int32_t>(bytes);
}
