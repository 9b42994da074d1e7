// GIF recording on Mesa: frames read back from surfaces, encoded by giflib
// into a buffer or a file of the save area, and decoded again with giflib.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

#include "../render/RenderTestSupport.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "draw/GifWriter.h"
#include "draw/Surface.h"
#include "ds/BuiltinCallSupport.h"
#include "io/FileAreas.h"
#include "render/GPUTexturePixels.h"
#include "render/RenderServices.h"
#include "render/TextureTable.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"

namespace {

// Records surfaces into GIFs through the script built-ins and decodes the result with giflib to
// compare pixels. giflib pulls its input through ReadBytes, which walks a Reader over bytes in
// memory, whether they came from a buffer or a saved file. Decode turns the frames into the same
// pixel layout that SurfaceOf writes, so source and result compare directly. A GIF's id lasts from
// gif_open until it is saved.
struct Reader {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    // Near the end fewer bytes than asked for are handed out, down to none; the short count tells
    // giflib that the data has run out.
    const size_t n = std::min(static_cast<size_t>(count), reader->size - reader->at);
    memcpy(out, reader->bytes + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

// The frames of a GIF file as pixels (red in the low byte, alpha 0xFF).
std::vector<std::vector<uint32_t>> Decode(const uint8_t* bytes, size_t size)
{
    // giflib keeps a pointer to this local through UserData, so it has to live until the file is
    // closed.
    Reader reader = {bytes, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    std::vector<std::vector<uint32_t>> frames;
    // Data that giflib can't read gives an empty list, which the callers catch by checking the
    // number of frames.
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK)
        return frames;
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage& image = gif->SavedImages[f];
        // A frame's own colour map takes precedence over the file's shared one, as the GIF format
        // has it.
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::vector<uint32_t> pixels;
        // Only the frame's own rectangle is read; it is not laid over earlier frames.
        for (int n = 0; n < image.ImageDesc.Width * image.ImageDesc.Height; ++n) {
            const GifColorType& c = map->Colors[image.RasterBits[n]];
            pixels.push_back(0xFF000000u | c.Blue << 16 | c.Green << 8 | c.Red);
        }
        frames.push_back(pixels);
    }
    DGifCloseFile(gif, &error);
    return frames;
}

class GifWriterTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        g_RenderServices.freeAllSurfaces = Surface_FreeAll;
        ASSERT_TRUE(Start_Frame());
        GifWriter_Register();
    }
    void TearDown() override
    {
        // Also frees GIFs that were opened and never saved, such as the two the offsets test
        // leaves behind.
        GifWriter_FreeAll();
        Buffer_FreeAll();
        BuiltinFunction_FreeAll();
        Surface_FreeAll();
        GpuTest::TearDown();
    }
    static double Num(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Real(); }
    static int32_t SurfaceOf(int width, int height, const std::vector<uint32_t>& pixels)
    {
        // The pixels are given row by row and have to number width x height.
        const int32_t surface = Surface_Create(width, height, -1);
        GPUTexture_WritePixels(pixels.data(), Texture_GetGPUTexture(Surface_GetTexture(surface)), 0, 0, width, height);
        return surface;
    }
    ErrorGuard errors;
};

TEST_F(GifWriterTest, TwoFramesDecodeBackToTheSamePixels)
{
    // Colours of the fixed palette: red 239 (7), green 47 (1), blue 223 (3).
    const uint32_t a = 0xFFDF2FEFu;
    // Level 0 in each channel: 15, 15 and 31. Both colours sit in the middle of their palette
    // steps (7 x 32 + 15 = 239, 1 x 32 + 15 = 47, 3 x 64 + 31 = 223), so the mapping to the
    // palette changes nothing and the frames can be compared exactly.
    const uint32_t b = 0xFF1F0F0Fu;
    const int32_t first = SurfaceOf(4, 2, {a, a, b, b, b, b, a, a});
    const int32_t second = SurfaceOf(4, 2, {b, a, b, a, a, b, a, b});
    const double gif = Num("gif_open", {4, 2});
    EXPECT_EQ(gif, 0);
    EXPECT_EQ(Num("gif_add_surface", {gif, first, 5, 0, 0, 0}), 0);
    EXPECT_EQ(Num("gif_add_surface", {gif, second, 7, 0, 0, 0}), 0);
    const double buffer = Num("gif_save_buffer", {gif});
    ASSERT_GE(buffer, 0);
    const Buffer_Standard* bytes = Buffer_Get(static_cast<int32_t>(buffer));
    ASSERT_NE(bytes, nullptr);
    ASSERT_GT(bytes->Size(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->Data()), 6), "GIF89a");
    const std::vector<std::vector<uint32_t>> frames = Decode(bytes->Data(), static_cast<size_t>(bytes->Size()));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (std::vector<uint32_t>{a, a, b, b, b, b, a, a}));
    EXPECT_EQ(frames[1], (std::vector<uint32_t>{b, a, b, a, a, b, a, b}));
    // The delay of 5 as its two bytes after the control block's packed byte.
    const std::string file(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->Size()));
    // The length 7 is given because the sequence contains zero bytes; without it the string would
    // end at the first of them.
    EXPECT_NE(file.find(std::string("\x21\xF9\x04\x00\x05\x00\xFF", 7)), std::string::npos);
    // This application block is what makes viewers repeat the animation.
    EXPECT_NE(file.find("NETSCAPE2.0"), std::string::npos);
    // The id is gone.
    EXPECT_EQ(Num("gif_save_buffer", {gif}), -1);
    EXPECT_EQ(Num("gif_add_surface", {gif, first, 5}), -1);
}

TEST_F(GifWriterTest, OffsetsBackgroundSlotsAndFiles)
{
    FileAreas areas;
    EXPECT_EQ(Num("gif_open", {100}), -1);
    EXPECT_NE(errors.Take().find("gif_open: must specify dimensions for gif"), std::string::npos);
    const uint32_t c = 0xFF1F2FEFu;
    const int32_t surface = SurfaceOf(3, 1, {0xFF000000u, c, c});
    // Pure red as the background: index 224, which the palette shows as
    // red 239, green 15, blue 31.
    const double gif = Num("gif_open", {4, 2, 0x0000FF});
    EXPECT_EQ(Num("gif_open", {4, 2}), 1);
    // The x offset of 1 skips the surface's first pixel: output x 0 and 1 take surface x 1 and 2.
    // Output x 2 and 3 and the second row lie outside the 3 x 1 surface and get the background.
    EXPECT_EQ(Num("gif_add_surface", {gif, surface, 0, 1, 0, 0}), 0);
    EXPECT_EQ(Num("gif_add_surface", {gif, 99, 0}), -1);
    EXPECT_EQ(Num("gif_save", {gif, "shots/one.gif"}), 0);
    const std::string file = FileAreas::Read(areas.Save() + "/shots/one.gif");
    const auto frames = Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    ASSERT_EQ(frames.size(), 1u);
    const uint32_t red = 0xFF1F0FEFu;
    EXPECT_EQ(frames[0], (std::vector<uint32_t>{c, c, red, red, red, red, red, red}));
    // The saved slot is taken again first.
    EXPECT_EQ(Num("gif_open", {4, 2}), 0);
}

TEST_F(GifWriterTest, QuantisedFramesKeepTheirColours)
{
    std::vector<uint32_t> pixels(40 * 40);
    // The left 20 columns get one colour and the right 20 the other; neither lies on the fixed
    // palette's steps.
    for (size_t n = 0; n < pixels.size(); ++n)
        pixels[n] = n % 40 < 20 ? 0xFF3060C0u : 0xFF10E020u;
    const int32_t surface = SurfaceOf(40, 40, pixels);
    const double gif = Num("gif_open", {40, 40});
    // Without the trailing arguments the frame gets a palette made from its own colours, not the
    // fixed one.
    EXPECT_EQ(Num("gif_add_surface", {gif, surface, 1}), 0);
    const double buffer = Num("gif_save_buffer", {gif});
    const Buffer_Standard* bytes = Buffer_Get(static_cast<int32_t>(buffer));
    const auto frames = Decode(bytes->Data(), static_cast<size_t>(bytes->Size()));
    ASSERT_EQ(frames.size(), 1u);
    // Pixel 0 is in the left half; 39 ends the first row and 820 = 20 x 40 + 20 is the first
    // right-hand pixel of row 20. A quantised colour may be off by up to 2 per channel.
    for (size_t n : {size_t{0}, size_t{39}, size_t{820}}) {
        for (int shift : {0, 8, 16}) {
            const int want = static_cast<int>((pixels[n] >> shift) & 0xFF);
            const int got = static_cast<int>((frames[0][n] >> shift) & 0xFF);
            EXPECT_NEAR(got, want, 2) << n << " " << shift;
        }
    }

    // 20 x 20 = 400 pixels are too few for quantising, even in a single colour, and that is
    // reported.
    const int32_t small = SurfaceOf(20, 20, std::vector<uint32_t>(400, 0xFFFFFFFFu));
    const double tiny = Num("gif_open", {20, 20});
    Num("gif_add_surface", {tiny, small, 1});
    EXPECT_NE(errors.Take().find("Gif too small"), std::string::npos);
}

}  // namespace
