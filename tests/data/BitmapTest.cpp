// The CPU bitmaps: fills in the decoders' byte order, gradients, conversions
// from DIB bitmaps, background removal and edge bleeding, edge smoothing,
// alpha transfer, resizing, bounds, and BMP files read into 32-bit blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "render/Colour.h"
#include "vm/MemoryManager.h"

namespace {

using Pixels = std::vector<uint32_t>;

// Pixel words read as bytes red, green, blue, alpha: 0xAABBGGRR.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Components are not masked, so each must lie within 0 to 255 or it spills into the next byte.
    // Rgba(1, 2, 3, 4) gives 0x04030201.
    return r | g << 8 | b << 16 | a << 24;
}

// The pixels are copied out, so the result stays usable after the bitmap changes or is deleted.
// The byte size is divided by 4 to count whole pixels, and a bitmap without pixels gives an empty
// vector.
Pixels Of(const CBitmap32& bitmap)
{
    const Bitmap32Data data = bitmap.GetData();
    return data.pixels != nullptr ? Pixels(data.pixels, data.pixels + data.byteSize / 4) : Pixels{};
}

// A 32-bit TBitmap of the given pixels.
TBitmap* Make32(int32_t width, int32_t height, const Pixels& pixels)
{
    // No pixel format is set here, so the helper depends on a new TBitmap being 32-bit. The caller
    // must delete the result and pass at least width * height pixels.
    TBitmap* bitmap = TBitmap::Create();
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        // Asking for the address of each row keeps the helper independent of how the rows lie in
        // memory.
        bitmap->GetScanLine(y, &row, nullptr);
        memcpy(row, pixels.data() + y * width, static_cast<size_t>(width) * 4);
    }
    return bitmap;
}

// The TBitmap is only a carrier and is deleted once converted; the caller owns the returned
// CBitmap32. Going through ConvertWithAlpha keeps the given alpha bytes, which the tests of
// smoothing and bounds depend on.
CBitmap32* FromPixels(int32_t width, int32_t height, const Pixels& pixels)
{
    TBitmap* image = Make32(width, height, pixels);
    CBitmap32* bitmap = new CBitmap32();
    bitmap->ConvertWithAlpha(image, false, false);
    delete image;
    return bitmap;
}

TEST(Bitmap32Test, FilledColourHasTheDecodersByteOrder)
{
    // Script colours hold red in the low byte: 0x0000FF is red.
    CBitmap32 red(2, 0, 0x0000FF);
    EXPECT_TRUE(red.IsValid());
    EXPECT_EQ(red.GetWidth(), 2);
    // A height of 0 was asked for and 1 is expected. The check of eight bytes below needs that
    // single row of two pixels.
    EXPECT_EQ(red.GetHeight(), 1);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(red.GetData().pixels);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF}));
    // The low byte 0x56 is red, 0x34 green and 0x12 blue.
    CBitmap32 mixed(1, 1, 0x123456);
    EXPECT_EQ(Of(mixed), (Pixels{Rgba(0x56, 0x34, 0x12, 255)}));
}

TEST(Bitmap32Test, ColourLerpRoundsEachByteTiesToEven)
{
    EXPECT_EQ(Colour_Lerp(0x000000, 0x0A0501, 0.5), 0x050200u);  // 2.5 -> 2, 0.5 -> 0
    // Together with the line above this pins the rounding: rounding halves up would turn 2.5 into
    // 3 there, and truncation would turn 1.5 into 1 here.
    EXPECT_EQ(Colour_Lerp(0x000000, 0x000003, 0.5), 0x000002u);  // 1.5 -> 2
    EXPECT_EQ(Colour_Lerp(0xFF0000, 0x00FF00, 0.0), 0xFF0000u);
    EXPECT_EQ(Colour_Lerp(0xFF0000, 0x00FF00, 1.0), 0x00FF00u);
}

struct GradientCase {
    const char* name;
    int32_t kind;
    int32_t width, height;
    Pixels expected;  // colour bytes only (alpha is 255)
};

TEST(Bitmap32Test, Gradients)
{
    const uint32_t c1 = 0x000000;
    const uint32_t c2 = 0x0000C8;  // red 200
    // With c1 black and c2 red 200, an expected value is 200 * t, so t = 0.25 gives red 50.
    auto red = [](uint32_t r) { return Rgba(r, 0, 0, 255); };
    // Pixels are listed row by row from the top. In the two-sided cases t runs 0, 0.5 and then
    // back, so the brightest value is 100. The centre of the rectangle is 200 / 1.5 = 133.3,
    // stored as 133.
    const GradientCase cases[] = {
        // t = 0, 0.25, 0.5, 0.75: the last column is not c2.
        {"horizontal", 0, 4, 1, {red(0), red(50), red(100), red(150)}},
        {"vertical", 1, 1, 2, {red(0), red(100)}},
        {"both sides horizontal", 4, 4, 1, {red(0), red(100), red(100), red(0)}},
        {"both sides vertical", 5, 1, 4, {red(0), red(100), red(100), red(0)}},
        // g = 1.5: the edges are c1, the middle column 1 / 1.5 of the way.
        {"rectangle", 2, 3, 3, {red(0), red(0), red(0), red(0), red(133), red(0), red(0), red(0), red(0)}},
        // Ring 1 (t = 0.5, radius 1 about (2, 2)) paints the pixels of the
        // 2 x 2 middle whose corners lie within it.
        {"ellipse",
         3,
         4,
         4,
         {red(0), red(0), red(0), red(0), red(0), red(0), red(100), red(0), red(0), red(100), red(100), red(0), red(0),
          red(0), red(0), red(0)}},
        {"unknown kind stays black", 9, 2, 1, {red(0), red(0)}},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmap32 bitmap;
        bitmap.InitGradient(c.width, c.height, c1, c2, c.kind);
        EXPECT_EQ(Of(bitmap), c.expected);
    }
}

TEST(Bitmap32Test, ConversionsFromDibBitmaps)
{
    const Pixels pixels{Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 0)};
    TBitmap* image = Make32(2, 1, pixels);
    CBitmap32 kept;
    // The fourth argument decides about alpha: true keeps the bytes 4 and 0, false replaces both
    // with 255.
    kept.Convert(image, false, false, true);
    EXPECT_EQ(Of(kept), pixels);
    CBitmap32 opaque;
    opaque.Convert(image, false, false, false);
    EXPECT_EQ(Of(opaque), (Pixels{Rgba(1, 2, 3, 255), Rgba(5, 6, 7, 255)}));

    TBitmap* rgb = TBitmap::Create();
    rgb->SetPixelFormat(6);
    rgb->SetWidth(2);
    rgb->SetHeight(1);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    rgb->GetScanLine(0, &row, &stride);
    // Two pixels of three bytes make 6: rows are not padded to a multiple of four.
    EXPECT_EQ(stride, 6);
    const uint8_t bytes[6] = {9, 8, 7, 6, 5, 4};
    memcpy(row, bytes, 6);
    CBitmap32 fromRgb;
    fromRgb.ConvertOpaque(rgb, false, false);
    // The bytes of format 6 are taken in the order red, green, blue, so 9, 8, 7 becomes red 9.
    EXPECT_EQ(Of(fromRgb), (Pixels{Rgba(9, 8, 7, 255), Rgba(6, 5, 4, 255)}));
    // Alpha can only be kept from 32-bit images; other formats give nothing.
    CBitmap32 none;
    none.ConvertWithAlpha(rgb, false, false);
    EXPECT_FALSE(none.IsValid());
    rgb->SetPixelFormat(3);
    none.ConvertAny(rgb, false, false);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetWidth(), 0);
    delete rgb;
    delete image;
}

TEST(Bitmap32Test, RemoveBackgroundClearsTheKeyColourEverywhereAndBleedsEdges)
{
    const uint32_t white = Rgba(255, 255, 255, 255);
    const uint32_t blue = Rgba(0, 0, 255, 255);
    // Top row: white, blue; bottom row: white (the key), white.
    TBitmap* image = Make32(2, 2, {white, blue, white, white});
    CBitmap32 bitmap;
    // The first flag turns background removal on. Blue touches the bottom-left pixel only at a
    // corner, so the expected result shows that diagonal neighbours do not bleed. Nor is colour
    // passed on by a pixel that has itself just received it, as the top-left one has. Bleeding
    // changes the colour bytes while alpha stays 0.
    bitmap.ConvertOpaque(image, true, false);
    delete image;
    // Every white pixel is transparent; the top-left one and the bottom-right
    // one take blue from their right and upper neighbours; the bottom-left
    // pixel has no opaque neighbour and keeps white.
    EXPECT_EQ(Of(bitmap), (Pixels{Rgba(0, 0, 255, 0), blue, Rgba(255, 255, 255, 0), Rgba(0, 0, 255, 0)}));
}

TEST(Bitmap32Test, SmoothEdgesTakesThirtyTwoPerTransparentNeighbourDownToBelowThirtyTwo)
{
    Pixels pixels(9, Rgba(1, 1, 1, 0));
    pixels[4] = Rgba(9, 9, 9, 255);
    CBitmap32* bitmap = FromPixels(3, 3, pixels);
    bitmap->SmoothEdges();
    // All eight neighbours are transparent, but seven steps already bring 255 down to 255 - 7 * 32
    // = 31. That is below 32, so the eighth takes nothing and alpha cannot wrap below zero.
    EXPECT_EQ(Of(*bitmap)[4], Rgba(9, 9, 9, 31));
    delete bitmap;

    // Without a transparent pixel nothing changes.
    const Pixels opaque{Rgba(1, 2, 3, 200), Rgba(4, 5, 6, 40)};
    CBitmap32* untouched = FromPixels(2, 1, opaque);
    // Both pixels lie on the border of the image, so this also shows that positions outside it do
    // not count as transparent neighbours.
    untouched->SmoothEdges();
    EXPECT_EQ(Of(*untouched), opaque);
    delete untouched;

    // A pixel of alpha 40 next to one transparent pixel drops to 8.
    CBitmap32* one = FromPixels(2, 1, {Rgba(0, 0, 0, 0), Rgba(4, 5, 6, 40)});
    one->SmoothEdges();
    EXPECT_EQ(Of(*one)[1], Rgba(4, 5, 6, 8));
    delete one;
}

TEST(Bitmap32Test, AlphaFromAnotherBitmapOverTheCommonArea)
{
    CBitmap32* target = FromPixels(2, 2, Pixels(4, Rgba(7, 7, 7, 200)));
    // Means 30 and 255 over a 1 x 2 source: only the left column changes.
    CBitmap32* source = FromPixels(1, 2, {Rgba(10, 20, 60, 0), Rgba(255, 255, 255, 0)});
    // The mean of 10, 20 and 60 is 30, and the source's own alpha of 0 plays no part. The
    // lower-left pixel keeps 200 against a mean of 255, so the expected alpha is the smaller of
    // the two.
    target->SetAlphaFromBitmap(source);
    EXPECT_EQ(Of(*target), (Pixels{Rgba(7, 7, 7, 30), Rgba(7, 7, 7, 200), Rgba(7, 7, 7, 200), Rgba(7, 7, 7, 200)}));
    delete target;
    delete source;
}

TEST(Bitmap32Test, ResizeTakesTheNearestPixel)
{
    CBitmap32* bitmap = FromPixels(3, 1, {1, 2, 3});
    // Source columns are x * 3 / 2 rounded down: 0 and 1, so the pixel 3 is dropped.
    bitmap->Resize(2, 1);
    EXPECT_EQ(Of(*bitmap), (Pixels{1, 2}));
    // This starts from the two pixels left by the first call. Columns x * 2 / 4 give 0, 0, 1, 1,
    // and the single row is repeated.
    bitmap->Resize(4, 2);
    EXPECT_EQ(Of(*bitmap), (Pixels{1, 1, 2, 2, 1, 1, 2, 2}));
    delete bitmap;
}

TEST(Bitmap32Test, OpaqueBoundsAndCopies)
{
    const uint32_t o = Rgba(1, 1, 1, 255);
    CBitmap32* bitmap = FromPixels(4, 3, {0, 0, 0, 0, 0, o, o, 0, 0, 0, o, 0});
    int32_t* box = bitmap->GetOpaqueBounds();
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{1, 1, 2, 2}));
    // The caller owns the array of four numbers and releases it with MemFree, not delete. That
    // holds for a fully transparent bitmap too, which still returns an array.
    MemFree(box);
    CBitmap32* clear = FromPixels(2, 2, Pixels(4, 0));
    box = clear->GetOpaqueBounds();
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{1, 1, 0, 0}));
    MemFree(box);

    CBitmap32 part;
    // The arguments after the source are x, y, width and height. Row 1 gives o, o and row 2 gives
    // 0, o.
    part.CopyRect(*bitmap, 1, 1, 2, 2);
    EXPECT_EQ(Of(part), (Pixels{o, o, 0, o}));
    // Columns 3 and 4 are asked for but the last is 3. The rectangle is refused, not clipped, and
    // the pixels from the earlier copy are gone as well.
    part.CopyRect(*bitmap, 3, 0, 2, 1);  // past the right edge
    EXPECT_FALSE(part.IsValid());
    CBitmap32 copy;
    copy.Copy(*bitmap);
    EXPECT_EQ(Of(copy), Of(*bitmap));

    // ToBitmap returns a new TBitmap for the caller to delete, or null when the source has no
    // pixels.
    TBitmap* back = bitmap->ToBitmap();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPixelFormat(), 7);
    CBitmap32 round;
    round.ConvertWithAlpha(back, false, false);
    EXPECT_EQ(Of(round), Of(*bitmap));
    delete back;
    EXPECT_EQ(CBitmap32().ToBitmap(), nullptr);
    delete bitmap;
    delete clear;
}

TEST(TBitmapTest, StrideByFormatAndAssignedCopiesKeepTheirPixels)
{
    const struct {
        int32_t format;
        int32_t stride;
    } strides[] = {{1, 2}, {2, 8}, {3, 17}, {4, 34}, {5, 34}, {6, 51}, {7, 68}};
    // An odd width exposes padding: format 6 needs 17 * 3 = 51 bytes and stays at 51, not 52.
    for (const auto& s : strides) {
        TBitmap* bitmap = TBitmap::Create();
        bitmap->SetPixelFormat(s.format);
        bitmap->SetWidth(17);
        EXPECT_EQ(bitmap->GetStride(), s.stride) << s.format;
        delete bitmap;
    }

    TBitmap* image = Make32(2, 1, {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8)});
    TBitmap* copy = TBitmap::Create();
    EXPECT_EQ(copy->GetChangeCount(), -1);
    copy->Assign(image);
    EXPECT_EQ(copy->GetChangeCount(), 0);
    EXPECT_EQ(copy->GetWidth(), 2);
    EXPECT_EQ(copy->GetHeight(), 1);
    CBitmap32 fromCopy;
    fromCopy.ConvertWithAlpha(copy, false, false);
    EXPECT_EQ(Of(fromCopy), (Pixels{Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8)}));
    delete copy;
    delete image;
}

TEST(TBitmapTest, LoaderHandsOutCopiesOfItsOneImage)
{
    const Pixels pixels{Rgba(1, 2, 3, 4)};
    BitmapLoader* loader = BitmapLoader_Create(reinterpret_cast<const uint8_t*>(pixels.data()), 1, 1);
    EXPECT_EQ(loader->GetCount(), 1);
    EXPECT_FALSE(loader->IsMultiFrame());
    // The index is zero-based, so 1 is already past the single image.
    EXPECT_EQ(loader->CreateBitmap(1), nullptr);
    TBitmap* bitmap = loader->CreateBitmap(0);
    ASSERT_NE(bitmap, nullptr);
    CBitmap32 converted;
    converted.ConvertWithAlpha(bitmap, false, false);
    EXPECT_EQ(Of(converted), pixels);
    delete bitmap;
    delete loader;
}

// A BMP file: 14-byte file header, 40-byte info header, palette, rows.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, int32_t bits, const std::vector<uint8_t>& palette,
                         const std::vector<uint8_t>& rows)
{
    // The header starts zeroed, so fields not written below, such as compression at offset 30,
    // read as 0.
    std::vector<uint8_t> file(54 + palette.size());
    // Values are copied bytewise because offsets such as 2 and 10 are not aligned for a 32-bit
    // store.
    auto put32 = [&](size_t at, uint32_t v) { memcpy(file.data() + at, &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(file.data() + at, &v, 2); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(54 + palette.size() + rows.size()));
    put32(10, static_cast<uint32_t>(54 + palette.size()));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // The cast keeps the bits of a negative height, which marks a file stored top row first.
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, static_cast<uint16_t>(bits));
    if (!palette.empty())
        memcpy(file.data() + 54, palette.data(), palette.size());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// An empty result stands for a refused file. ConvertWithAlpha accepts only 32-bit images, so
// pixels come back only if the loader has expanded the file to that format.
Pixels ReadBmp(const std::vector<uint8_t>& file)
{
    TBitmap* bitmap = TBitmap::Create();
    Pixels out;
    if (bitmap->LoadFromStream(file.data(), file.size())) {
        CBitmap32 converted;
        converted.ConvertWithAlpha(bitmap, false, false);
        out = Of(converted);
    }
    delete bitmap;
    return out;
}

TEST(TBitmapTest, BmpFilesBecomeTopDownRgbaPixels)
{
    // 24 bits, 2 x 2, bottom row first, rows padded to 8 bytes; file pixels
    // are blue, green, red.
    const std::vector<uint8_t> rows24{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    EXPECT_EQ(ReadBmp(Bmp(2, 2, 24, {}, rows24)),
              (Pixels{Rgba(9, 8, 7, 255), Rgba(12, 11, 10, 255), Rgba(3, 2, 1, 255), Rgba(6, 5, 4, 255)}));
    // Negative height: top row first.
    EXPECT_EQ(ReadBmp(Bmp(2, -2, 24, {}, rows24)),
              (Pixels{Rgba(3, 2, 1, 255), Rgba(6, 5, 4, 255), Rgba(9, 8, 7, 255), Rgba(12, 11, 10, 255)}));
    // 8 bits through the palette (blue, green, red, unused).
    const std::vector<uint8_t> palette{30, 20, 10, 0, 60, 50, 40, 0};
    // Index 1 selects the bytes 60, 50, 40, which become red 40, green 50, blue 60. The fourth row
    // byte is padding.
    EXPECT_EQ(ReadBmp(Bmp(3, 1, 8, palette, {1, 0, 1, 0})),
              (Pixels{Rgba(40, 50, 60, 255), Rgba(10, 20, 30, 255), Rgba(40, 50, 60, 255)}));
    // 1 bit, most significant bit first.
    EXPECT_EQ(ReadBmp(Bmp(2, 1, 1, palette, {0x40, 0, 0, 0})), (Pixels{Rgba(10, 20, 30, 255), Rgba(40, 50, 60, 255)}));
}

TEST(TBitmapTest, DamagedBmpFilesAreRefused)
{
    const std::vector<uint8_t> good = Bmp(2, 2, 24, {}, std::vector<uint8_t>(16, 1));
    // The good file has 54 + 16 = 70 bytes, and each shorter length from 0 to 69 must be refused,
    // whether the cut falls in a header or in the rows.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        // With no spare capacity, a read past the cut leaves the allocation, where a memory
        // checker can notice it.
        part.shrink_to_fit();
        EXPECT_TRUE(ReadBmp(part).empty()) << cut;
    }
    std::vector<uint8_t> compressed = good;
    // Offset 30 is the low byte of the compression field, so the file no longer claims plain rows.
    compressed[30] = 1;
    EXPECT_TRUE(ReadBmp(compressed).empty());
    // With no palette the pixels start at offset 54, just where entry 0 would lie.
    std::vector<uint8_t> palettePastPixels = Bmp(1, 1, 8, {}, {0, 0, 0, 0});
    EXPECT_TRUE(ReadBmp(palettePastPixels).empty());
}

}  // namespace
