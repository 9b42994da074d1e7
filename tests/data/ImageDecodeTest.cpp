// The image decoders and the PNG writer: every result 8-bit RGBA whatever
// the file's depth or colour type, transparency where the file carries it,
// cut-off and damaged inputs failing without reading past their bytes (the
// inputs sit in exactly sized blocks, so ASan sees any over-read), halving
// for the texture global scale, and written PNGs read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include <jpeglib.h>
#include <jerror.h>

#include "ConsoleTestSupport.h"
#include "SaveAreaFolders.h"
#include "image/Image.h"
#include "data/ImageFixtures.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"

namespace {

// Collects the console output of each image test and puts the global state back afterwards.
// DebugConsole, the held PNG record and the texture scale all outlive a single test, so TearDown
// resets the three. PNG pixels belong to that one record and go with FreeDecodedPNG, while JPEG
// and GIF pixels are separate blocks the caller hands to MemFree; DecodePng and Owned hide the
// difference by returning a copy, empty when the decode failed.
class ImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = DebugConsole;
        DebugConsole = &console;
    }
    void TearDown() override
    {
        // A test may end with an image still held. Without this the next test's DecodePNG would
        // return that image instead of decoding its own file.
        FreeDecodedPNG();
        Image_SetTextureGlobalScale(1);
        // The capture console is a member of the fixture, so the global pointer must leave it
        // before the fixture is destroyed.
        DebugConsole = m_previous;
    }

    // The decoded PNG's bytes, or "" on failure.
    static Bytes DecodePng(const Bytes& file, int32_t* width, int32_t* height, bool halve = false)
    {
        // A fresh copy drops spare capacity that building the file may have left in its vector, so
        // the block ends where the file ends.
        const Bytes exact(file);
        const uint8_t* pixels = DecodePNG(exact.data(), static_cast<int32_t>(exact.size()), width, height, halve);
        Bytes out;
        // The pixels are copied out before FreeDecodedPNG, since they live in the record it frees.
        // The cast makes the whole product size_t.
        if (pixels != nullptr)
            out.assign(pixels, pixels + static_cast<size_t>(*width) * *height * 4);
        FreeDecodedPNG();
        return out;
    }

    CaptureConsole console;

private:
    tagIConsole* m_previous = nullptr;
};

using Decoder = uint8_t* (*)(const void*, int32_t, int32_t*, int32_t*);

// Copies a decoder's block into a vector and frees the block. The size comes from the caller: a
// width that the decoder call in the same argument list writes might be read before the decoder
// has run.
Bytes Owned(uint8_t* pixels, int32_t width, int32_t height)
{
    Bytes out;
    if (pixels != nullptr)
        out.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    MemFree(pixels);
    return out;
}

// One picture and its decoded form; expected holds width * height * 4 bytes. Fields a case leaves
// alone keep PngImage's defaults.
struct PngCase {
    const char* name;
    PngImage image;
    Bytes expected;  // RGBA of every pixel
};

std::vector<PngCase> PngCases()
{
    std::vector<PngCase> cases;
    {
        PngCase c{"rgba", {}, {}};
        c.image.width = 2;
        c.image.rows = {10, 20, 30, 40, 50, 60, 70, 255};
        // Input and output are the same bytes, so colours are not multiplied by alpha: the pixel
        // with alpha 40 keeps 10, 20, 30.
        c.expected = c.image.rows;
        cases.push_back(c);
    }
    {
        PngCase c{"rgb gets opaque alpha", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_RGB;
        c.image.rows = {1, 2, 3};
        c.expected = {1, 2, 3, 255};
        cases.push_back(c);
    }
    {
        PngCase c{"grey 8-bit", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_GRAY;
        c.image.width = 2;
        c.image.rows = {0x40, 0xC0};
        c.expected = {0x40, 0x40, 0x40, 255, 0xC0, 0xC0, 0xC0, 255};
        cases.push_back(c);
    }
    {
        // Four 2-bit greys 0, 1, 2, 3 in one byte expand to 0, 85, 170, 255.
        PngCase c{"grey 2-bit expanded", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_GRAY;
        c.image.depth = 2;
        c.image.width = 4;
        // 0x1B is 00 01 10 11 in bits, and the leftmost pixel sits in the highest bits. Each step
        // is worth 255 / 3 = 85.
        c.image.rows = {0x1B};
        c.expected = {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255};
        cases.push_back(c);
    }
    {
        PngCase c{"grey 1-bit expanded", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_GRAY;
        c.image.depth = 1;
        c.image.width = 2;
        // Only the top two bits are pixels: 1 gives 255 and 0 gives 0. The other six pad the row
        // to a full byte.
        c.image.rows = {0x80};
        c.expected = {255, 255, 255, 255, 0, 0, 0, 255};
        cases.push_back(c);
    }
    {
        // A grey image's tRNS key is not turned into alpha.
        PngCase c{"grey with key stays opaque", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_GRAY;
        c.image.rows = {7};
        c.image.greyKey = true;
        // The key equals the only pixel, so a decoder that applied it would return alpha 0 here.
        c.image.greyKeyValue = 7;
        c.expected = {7, 7, 7, 255};
        cases.push_back(c);
    }
    {
        PngCase c{"grey alpha", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        c.image.rows = {9, 100};
        c.expected = {9, 9, 9, 100};
        cases.push_back(c);
    }
    {
        PngCase c{"palette with tRNS", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_PALETTE;
        c.image.width = 2;
        c.image.palette = {{255, 0, 0}, {0, 0, 255}};
        // One alpha for two colours: PNG lets tRNS be shorter than the palette, and the entries
        // past its end are opaque. Index 0 keeps its red and gets alpha 0, index 1 gets 255.
        c.image.paletteAlpha = {0};
        c.image.rows = {0, 1};
        c.expected = {255, 0, 0, 0, 0, 0, 255, 255};
        cases.push_back(c);
    }
    {
        PngCase c{"palette without tRNS", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_PALETTE;
        c.image.palette = {{1, 2, 3}};
        c.image.rows = {0};
        c.expected = {1, 2, 3, 255};
        cases.push_back(c);
    }
    {
        PngCase c{"palette 4-bit", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_PALETTE;
        c.image.depth = 4;
        c.image.width = 2;
        c.image.palette = {{1, 2, 3}, {4, 5, 6}};
        // The high half of the byte is the left pixel, so 0x10 reads as index 1, then index 0.
        c.image.rows = {0x10};
        c.expected = {4, 5, 6, 255, 1, 2, 3, 255};
        cases.push_back(c);
    }
    {
        // 16-bit channels are big-endian in the file; the high byte stays.
        PngCase c{"rgba 16-bit", {}, {}};
        c.image.depth = 16;
        c.image.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
        c.expected = {0x12, 0x56, 0x9A, 0xDE};
        cases.push_back(c);
    }
    {
        PngCase c{"rgb 16-bit", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_RGB;
        c.image.depth = 16;
        // 0xABFF becomes 0xAB and 0x0001 becomes 0: the low byte is dropped, not rounded up into
        // the high one.
        c.image.rows = {0xAB, 0xFF, 0x00, 0x01, 0x7F, 0x80};
        c.expected = {0xAB, 0x00, 0x7F, 255};
        cases.push_back(c);
    }
    {
        PngCase c{"grey 16-bit", {}, {}};
        c.image.colourType = PNG_COLOR_TYPE_GRAY;
        c.image.depth = 16;
        c.image.rows = {0x80, 0x01};
        c.expected = {0x80, 0x80, 0x80, 255};
        cases.push_back(c);
    }
    return cases;
}

// Runs every case through the same decode. A failed decode returns an empty vector, which matches
// no case because each expected value holds at least one pixel.
TEST_F(ImageTest, PngOfEveryColourTypeAndDepthDecodesToRgba8)
{
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = MakePng(c.image);
        ASSERT_FALSE(file.empty());
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(DecodePng(file, &width, &height), c.expected);
        EXPECT_EQ(width, c.image.width);
        EXPECT_EQ(height, c.image.height);
    }
}

TEST_F(ImageTest, PngSizeWithoutPixelsAndTheRecordIsFreed)
{
    // 3 * 2 pixels of four bytes make the 24.
    const Bytes file = MakeRgbaPng(3, 2, Bytes(24, 1));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(DecodePNGSize(file.data(), static_cast<int32_t>(file.size()), &width, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // Asking for the size must leave no record behind, or the next DecodePNG would return it in
    // place of its own image.
    EXPECT_EQ(DecodedPNG_Current(), nullptr);
}

// While an image is held, DecodePNG ignores the new file and returns the held pixels with their
// own size. A caller must therefore call FreeDecodedPNG between two images.
TEST_F(ImageTest, TheOneDecodeRecordHoldsItsImageUntilFreed)
{
    const Bytes first = MakeRgbaPng(1, 1, {1, 2, 3, 4});
    const Bytes second = MakeRgbaPng(2, 1, Bytes(8, 9));
    int32_t w = 0;
    int32_t h = 0;
    const uint8_t* a = DecodePNG(first.data(), static_cast<int32_t>(first.size()), &w, &h, false);
    ASSERT_NE(a, nullptr);
    const uint8_t* b = DecodePNG(second.data(), static_cast<int32_t>(second.size()), &w, &h, false);
    EXPECT_EQ(a, b);
    // The width is that of the held 1 x 1 image, not the 2 of the file just passed in.
    EXPECT_EQ(w, 1);
    FreeDecodedPNG();
    b = DecodePNG(second.data(), static_cast<int32_t>(second.size()), &w, &h, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w, 2);
    // The new image is recognised by its content, not by its address, since the allocator may
    // reuse the freed block.
    EXPECT_EQ(b[0], 9);
}

TEST_F(ImageTest, GlobalScaleHalvesWhileBothSidesAreAtLeastTwo)
{
    // 60 bytes; the largest value is 59 * 4 = 236, so nothing wraps and every byte differs.
    Bytes pixels(5 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 4);
    const Bytes file = MakeRgbaPng(5, 3, pixels);
    // Scale 4 leaves room for more than one halving, but 5 x 3 becomes 2 x 1 and stops there:
    // another step would make the height 0.
    Image_SetTextureGlobalScale(4);
    int32_t width = 0;
    int32_t height = 0;
    const Bytes halved = DecodePng(file, &width, &height, true);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    // Output (0, 0) averages source pixels (0, 0), (1, 0), (0, 1), (1, 1);
    // output (0, 1) starts at column (1 * 5 / 2) = 2.
    ASSERT_EQ(halved.size(), 8u);
    for (int k = 0; k < 4; ++k) {
        // A source row is 5 * 4 = 20 bytes, so offsets 20 and 24 are the first two pixels of the
        // second row. For k = 0 the values 0, 16, 80 and 96 average to 48. The fifth column and
        // the third row contribute nothing.
        EXPECT_EQ(halved[k], (pixels[k] + pixels[4 + k] + pixels[20 + k] + pixels[24 + k]) / 4);
        EXPECT_EQ(halved[4 + k], (pixels[8 + k] + pixels[12 + k] + pixels[28 + k] + pixels[32 + k]) / 4);
    }
    // Without halving the scale does not apply.
    EXPECT_EQ(DecodePng(file, &width, &height, false), pixels);
}

TEST_F(ImageTest, NotAPngSaysSoAndGivesMinusOne)
{
    const Bytes junk{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(DecodePNG(junk.data(), static_cast<int32_t>(junk.size()), &width, &height, false), nullptr);
    // The decoder overwrites the zeros with -1, so a caller can see the failure from the size as
    // well as from the null pointer.
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_NE(console.text.find("Not a PNG"), std::string::npos);
    // The text is matched letter for letter, "occured" included, so it has to change together with
    // the decoder's message.
    EXPECT_NE(console.text.find("ReadPNG :: a PNG error occured"), std::string::npos);
}

// Every cut of a valid file before its last `tail` bytes fails without
// reading past the cut.
template <typename DecodeFn>
void ExpectEveryCutFails(const char* what, const Bytes& file, size_t tail, DecodeFn decode)
{
    SCOPED_TRACE(what);
    // Adding tail to cut instead of subtracting it from the size keeps the unsigned arithmetic
    // from wrapping on a file shorter than tail. With tail 0 the last cut lacks just one byte.
    for (size_t cut = 0; cut + tail < file.size(); ++cut) {
        // The empty cut still gets a block of one byte, while the size passed to the decoder stays
        // 0.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[cut > 0 ? cut : 1]);
        memcpy(exact.get(), file.data(), cut);
        EXPECT_FALSE(decode(exact.get(), static_cast<int32_t>(cut))) << "cut at " << cut << " of " << file.size();
    }
}

TEST_F(ImageTest, CutOffImagesFailCleanly)
{
    PngImage png;
    png.width = 4;
    png.height = 4;
    png.rows = Bytes(64, 0x5A);
    // The pixels are complete before the 12-byte end chunk: a PNG cut
    // inside that chunk still decodes.
    const Bytes pngFile = MakePng(png);
    ExpectEveryCutFails("png", pngFile, 12, [](const uint8_t* data, int32_t size) {
        int32_t w, h;
        const bool ok = DecodePNG(data, size, &w, &h, false) != nullptr;
        // Freed on every round: an image left over from one cut would be returned for the next one
        // and look like a success.
        FreeDecodedPNG();
        return ok;
    });
    // No tail is allowed here or for the GIF: losing even the last byte of the end marker has to
    // fail the decode.
    ExpectEveryCutFails("jpeg", MakeGreyJpeg(16, 16, 0x40), 0, [](const uint8_t* data, int32_t size) {
        int32_t w = 0, h = 0;
        uint8_t* pixels = JPEG_Decode(data, size, &w, &h);
        MemFree(pixels);
        return pixels != nullptr;
    });
    GifImage gif;
    gif.globalColours = {{0, 0, 0}, {255, 255, 255}};
    gif.indices = {0, 1, 1, 0};
    ExpectEveryCutFails("gif", MakeGif(gif), 0, [](const uint8_t* data, int32_t size) {
        int32_t w = 0, h = 0;
        uint8_t* pixels = GIF_Decode(data, size, &w, &h);
        MemFree(pixels);
        return pixels != nullptr;
    });
    int32_t w = 0, h = 0;
    // The counterpart of the loop: with exactly the end chunk missing the PNG decodes. The record
    // stays held until TearDown.
    EXPECT_NE(DecodePNG(pngFile.data(), static_cast<int32_t>(pngFile.size() - 12), &w, &h, false), nullptr);
}

// The console line of a libjpeg message: the code is what the decoder
// decides, the words are the library's own.
std::string JpegLine(int code)
{
    // jpeg_std_error fills in the message table without any decoder being set up. The entry is
    // used as it stands, so this suits only messages that take no parameters.
    jpeg_error_mgr errors;
    jpeg_std_error(&errors);
    return std::string("libjpeg: ") + errors.jpeg_message_table[code] + "\n";
}

TEST_F(ImageTest, ACutOffJpegFailsAtTheEndOfItsData)
{
    // The library once went on over made-up rows to the height the header
    // claims (up to 16384 of them) before the decode failed.
    const Bytes file = MakeGreyJpeg(64, 64, 0x40);
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(JPEG_Decode(file.data(), static_cast<int32_t>(file.size() / 2), &width, &height), nullptr);
    // Running out of data has to be reported as an error. The warning checked next is the one
    // libjpeg's own sources give before they supply a made-up end marker and carry on.
    EXPECT_NE(console.text.find(JpegLine(JERR_INPUT_EOF)), std::string::npos) << console.text;
    EXPECT_EQ(console.text.find(JpegLine(JWRN_JPEG_EOF)), std::string::npos) << console.text;
    // Cut off two bytes into its scan and closed by an end marker, it was
    // decoded whole over made-up blocks.
    size_t scan = 0;
    for (size_t i = 0; i + 3 < file.size() && scan == 0; ++i) {
        // 0xFF 0xDA opens the scan header. The two bytes after it are a big-endian length that
        // counts itself, so i + 2 + length is the first byte of compressed data; with one colour
        // component the length is 8 and scan is i + 10.
        if (file[i] == 0xFF && file[i + 1] == 0xDA)
            scan = i + 2 + (file[i + 2] << 8 | file[i + 3]);
    }
    ASSERT_GT(scan, 0u);
    Bytes closed(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(scan + 2));
    // With an end-of-image marker in place the input no longer stops early, so the decoder meets a
    // different condition from the one above.
    closed.push_back(0xFF);
    closed.push_back(0xD9);
    // Cleared so that a line from the first decode cannot satisfy the check below.
    console.text.clear();
    EXPECT_EQ(JPEG_Decode(closed.data(), static_cast<int32_t>(closed.size()), &width, &height), nullptr);
    // For libjpeg this is only a warning, after which it would go on; the null result shows that
    // the decoder ends the decode on it.
    EXPECT_NE(console.text.find(JpegLine(JWRN_HIT_MARKER)), std::string::npos) << console.text;
}

TEST_F(ImageTest, GreyJpegGivesGreyOpaquePixels)
{
    const Bytes file = MakeGreyJpeg(8, 8, 0x40);
    int32_t width = 0;
    int32_t height = 0;
    // The literal 8, 8 stands in for width and height because the decode writes those in the same
    // argument list. The two assertions that follow tie them to the real size.
    const Bytes pixels = Owned(JPEG_Decode(file.data(), static_cast<int32_t>(file.size()), &width, &height), 8, 8);
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 8);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(Bytes(pixels.begin() + i, pixels.begin() + i + 4), (Bytes{0x40, 0x40, 0x40, 0xFF})) << i;
}

// libjpeg's standard handler for a fatal error ends the process. Reaching the second decode shows
// that the decoder returns null to its caller instead.
TEST_F(ImageTest, JpegTheLibraryRejectsFailsAndTheProgramGoesOn)
{
    Bytes file = MakeGreyJpeg(8, 8, 0x40);
    // A start-of-frame of zero width is an error libjpeg ends the decode on.
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        // After the two marker bytes come a 2-byte length, one byte of precision, a 2-byte height
        // and then the width, which puts the width at i + 7 and i + 8.
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 7] = 0;
            file[i + 8] = 0;
            break;
        }
    }
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(JPEG_Decode(file.data(), static_cast<int32_t>(file.size()), &width, &height), nullptr);
    EXPECT_NE(console.text.find("libjpeg: "), std::string::npos);
    // The junk begins with a valid start-of-image marker, so it is what follows that has to be
    // refused.
    const Bytes junk{0xFF, 0xD8, 0xFF, 0x00, 0x13, 0x37};
    EXPECT_EQ(JPEG_Decode(junk.data(), static_cast<int32_t>(junk.size()), &width, &height), nullptr);
}

// One GIF and the whole screen it should give, not just the frame: pixels the frame does not cover
// are listed too, as four zeros.
struct GifCase {
    const char* name;
    GifImage image;
    Bytes expected;  // screen pixels, or empty for a failed decode
};

std::vector<GifCase> GifCases()
{
    const std::vector<GifColorType> twoColours = {{10, 20, 30}, {40, 50, 60}};
    std::vector<GifCase> cases;
    {
        GifCase c{"no control block: all opaque", {}, {}};
        c.image.globalColours = twoColours;
        c.image.indices = {0, 1, 1, 0};
        c.expected = {10, 20, 30, 255, 40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 255};
        cases.push_back(c);
    }
    {
        GifCase c{"transparent index with its flag", {}, {}};
        c.image.globalColours = twoColours;
        c.image.indices = {0, 1, 1, 0};
        // The lowest bit of the control block's flags says that the transparent index counts.
        c.image.controlFlags = 1;
        c.image.transparentIndex = 1;
        // Transparent pixels keep their colour 40, 50, 60 and lose only the alpha, unlike pixels
        // no frame covers, which are all zero.
        c.expected = {10, 20, 30, 255, 40, 50, 60, 0, 40, 50, 60, 0, 10, 20, 30, 255};
        cases.push_back(c);
    }
    {
        GifCase c{"index byte without the flag is not transparent", {}, {}};
        c.image.globalColours = twoColours;
        c.image.indices = {0, 1, 1, 0};
        c.image.controlFlags = 0;
        c.image.transparentIndex = 1;
        c.expected = {10, 20, 30, 255, 40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 255};
        cases.push_back(c);
    }
    {
        // A 1 x 1 frame at (1, 1) of a 2 x 2 screen: the rest stays clear.
        GifCase c{"small frame placed on the screen", {}, {}};
        c.image.globalColours = twoColours;
        c.image.left = 1;
        c.image.top = 1;
        c.image.width = 1;
        c.image.height = 1;
        c.image.indices = {1};
        // Pixel (1, 1) is number 1 * 2 + 1 = 3 of the screen, so the frame's colour fills bytes 12
        // to 15.
        c.expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 50, 60, 255};
        cases.push_back(c);
    }
    {
        GifCase c{"local colour table before the global one", {}, {}};
        c.image.globalColours = twoColours;
        c.image.localColours = {{1, 1, 1}, {2, 2, 2}};
        c.image.screenWidth = 1;
        c.image.screenHeight = 1;
        c.image.width = 1;
        c.image.height = 1;
        c.image.indices = {1};
        // Index 1 is 2, 2, 2 in the local table; the global one would have given 40, 50, 60.
        c.expected = {2, 2, 2, 255};
        cases.push_back(c);
    }
    {
        GifCase c{"screen wider than the largest image", {}, {}};
        c.image.globalColours = twoColours;
        c.image.screenWidth = IMAGE_MAX_SIDE + 1;
        c.image.indices = {0, 1, 1, 0};
        cases.push_back(c);
    }
    {
        // Rows come in the four passes' order: 0, then 4, then 2, then 1 and 3.
        GifCase c{"interlaced rows in their places", {}, {}};
        // Index n has the grey level n, so each output row shows which index landed there. Indices
        // up to 5 need a table of eight, as GIF tables come in powers of two.
        c.image.globalColours = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3},
                                 {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
        c.image.screenWidth = 1;
        // The second pass starts at row 4, so five rows are the fewest that give each of the four
        // passes something to place.
        c.image.screenHeight = 5;
        c.image.width = 1;
        c.image.height = 5;
        c.image.interlaced = true;
        c.image.indices = {1, 2, 3, 4, 5};
        c.expected = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255, 5, 5, 5, 255};
        cases.push_back(c);
    }
    {
        // An image claims its size in four bytes: one larger than any image
        // is refused before its pixels are read (one of 33153 x 33153 once
        // took a gigabyte and seconds from a file of 43 bytes).
        GifCase c{"first image wider than the largest image", {}, {}};
        c.image.globalColours = twoColours;
        c.image.screenHeight = 1;
        // Only the frame is too wide. The screen keeps a permitted size, so this refusal cannot
        // come from the screen check of the earlier case.
        c.image.width = IMAGE_MAX_SIDE + 1;
        c.image.height = 1;
        // The indices fill the whole claimed row, which leaves the width as the reason for
        // failing, not missing pixels.
        c.image.indices = Bytes(IMAGE_MAX_SIDE + 1, 1);
        cases.push_back(c);
    }
    {
        GifCase c{"no colour table at all", {}, {}};
        c.image.indices = {0, 1, 1, 0};
        cases.push_back(c);
    }
    return cases;
}

TEST_F(ImageTest, GifFirstFrameOnItsScreen)
{
    for (const GifCase& c : GifCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = MakeGif(c.image);
        ASSERT_FALSE(file.empty());
        int32_t width = 0;
        int32_t height = 0;
        // The size is the one the case describes. For refused images Owned gets null and does not
        // use it.
        const Bytes pixels = Owned(GIF_Decode(file.data(), static_cast<int32_t>(file.size()), &width, &height),
                                   c.image.screenWidth, c.image.screenHeight);
        EXPECT_EQ(pixels, c.expected);
        // Nothing is asked of width and height after a failed GIF decode.
        if (!c.expected.empty()) {
            EXPECT_EQ(width, c.image.screenWidth);
            EXPECT_EQ(height, c.image.screenHeight);
        }
    }
}

TEST_F(ImageTest, GifFrameOverhangingTheScreenIsClipped)
{
    GifImage image;
    image.globalColours = {{10, 20, 30}, {40, 50, 60}};
    image.screenWidth = 2;
    image.screenHeight = 1;
    image.width = 2;
    image.height = 2;
    // Two rows on a screen one row high: the frame sticks out at the bottom as well as, after the
    // edit below, on the right.
    image.indices = {1, 1, 1, 1};
    Bytes file = MakeGif(image);
    // The image descriptor (0x2C, left, top, width, height as 16-bit
    // words) moved one column right: half of it lies off the screen.
    size_t at = 0;
    // This takes the first 0x2C in the file for the descriptor, so no earlier byte may be 44. A
    // colour component of 44 in the table above would send the edit to the wrong place.
    while (at < file.size() && file[at] != 0x2C)
        ++at;
    ASSERT_LT(at + 9, file.size());
    // GIF words are little-endian, so this low byte alone sets left to 1.
    file[at + 1] = 1;
    int32_t width = 0;
    int32_t height = 0;
    const Bytes pixels = Owned(GIF_Decode(file.data(), static_cast<int32_t>(file.size()), &width, &height), 2, 1);
    // The 2 x 2 frame at (1, 0) shares only pixel (1, 0) with the 2 x 1 screen; (0, 0) stays
    // clear.
    EXPECT_EQ(pixels, (Bytes{0, 0, 0, 0, 40, 50, 60, 255}));
}

TEST_F(ImageTest, GifFirstImageKeepsItsOwnColoursWhenMoreImagesFollow)
{
    GifImage first;
    first.localColours = {{10, 20, 30}, {40, 50, 60}};
    first.indices = {0, 1, 1, 0};
    GifImage second;
    second.localColours = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    // The tables differ in every entry and in size, so mixing them up shows: index 0 of the first
    // image would come out as 1, 1, 1 instead of 10, 20, 30.
    second.indices = {3, 3, 3, 3};
    // The second file's image block (from its descriptor to before its
    // trailer) goes before the first file's trailer.
    Bytes file = MakeGif(first);
    const Bytes other = MakeGif(second);
    size_t at = 13;  // past the header and the screen (neither has a global table)
    while (at < other.size() && other[at] != 0x2C)
        ++at;
    ASSERT_LT(at, other.size());
    file.insert(file.end() - 1, other.begin() + static_cast<std::ptrdiff_t>(at), other.end() - 1);
    int32_t width = 0;
    int32_t height = 0;
    const Bytes pixels = Owned(GIF_Decode(file.data(), static_cast<int32_t>(file.size()), &width, &height), 2, 2);
    EXPECT_EQ(pixels, (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 255}));
}

// Runs each test inside a new temporary folder that is the working directory and the base of the
// save areas. TearDown undoes this in reverse: the areas, the working directory, the folder, then
// the base fixture.
class PngFileTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        char pattern[] = "/tmp/image_png_XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and is the folder's name afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // Has to be read before chdir, as TearDown returns to it.
        ASSERT_NE(getcwd(m_home, sizeof m_home), nullptr);
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
        m_areas = std::make_unique<SaveAreaFolders>(m_folder);
    }
    void TearDown() override
    {
        m_areas.reset();
        // The process leaves the folder before it is deleted, so later tests do not start in a
        // directory that is gone.
        EXPECT_EQ(chdir(m_home), 0);
        const std::string command = "rm -rf " + m_folder;
        EXPECT_EQ(system(command.c_str()), 0);
        ImageTest::TearDown();
    }

private:
    std::string m_folder;
    char m_home[4096] = {};
    std::unique_ptr<SaveAreaFolders> m_areas;
};

TEST_F(PngFileTest, WrittenPngReadsBackByteForByte)
{
    const Bytes one{0x10, 0x20, 0x30, 0x40};
    // The test itself makes no "shots" folder.
    ASSERT_TRUE(write_png_file("shots/one.png", one.data(), 1, 1));
    Bytes pixels(3 * 2 * 4);
    // The last value is 23 * 11 = 253, so the bytes stay distinct.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 11);
    ASSERT_TRUE(write_png_file("six.png", pixels.data(), 3, 2));

    // Both tuples deduce to const char*, Bytes, int and int; a braced list can be looped over only
    // if its elements share one type.
    for (const auto& [name, expected, w, h] :
         {std::tuple{"shots/one.png", one, 1, 1}, std::tuple{"six.png", pixels, 3, 2}}) {
        size_t size = 0;
        char* file = LoadSave_ReadSaveFile(name, &size);
        ASSERT_NE(file, nullptr) << name;
        const Bytes bytes(file, file + size);
        // The file arrives in a block that the caller frees, so it is copied first.
        MemFree(file);
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(DecodePng(bytes, &width, &height), expected) << name;
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
    }
}

// Tries a path that climbs out of the folder, an absolute path, and an acceptable name with a
// width of 0. Each must return false.
TEST_F(PngFileTest, NamesOutsideTheSaveAreaAreRefused)
{
    const Bytes one{1, 2, 3, 4};
    EXPECT_FALSE(write_png_file("../escape.png", one.data(), 1, 1));
    EXPECT_FALSE(write_png_file("/tmp/absolute.png", one.data(), 1, 1));
    EXPECT_FALSE(write_png_file("empty.png", one.data(), 0, 1));
    struct stat info;
    // A false result alone would not show that nothing was written, so the parent folder is
    // checked too.
    EXPECT_NE(stat("../escape.png", &info), 0);
}

}  // namespace
