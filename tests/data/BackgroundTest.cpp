// The background class: loading image files (a failed decode is a failure,
// and the table's add gives -1), the owned page entry that goes with its
// texture, copies of data-file backgrounds and their pixels read back from a
// page scaled down by 2, the image size limit, and drawing on Mesa.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/GameDataBlock.h"
#include "data/FontFileSupport.h"
#include "image/Image.h"
#include "data/ImageFixtures.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/RenderTestSupport.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/MemoryManager.h"

namespace {

// Tests CBackground in three settings. The file tests write small images into a directory of their
// own and load them; the page tests point the global DataFile at a block built in memory, so that
// a record can be loaded by its offset; the GPU tests draw and read the screen back. Texture ids
// and page entry pointers are compared throughout, because they show whether a background owns its
// image or shares a page.
constexpr uint32_t kRed = 0xFF0000FFu;
// Pixels hold red in the lowest byte and alpha in the highest. Colours given to CreateColour carry
// no alpha, so 0x0000FF there shows up as kRed.
constexpr uint32_t kBlack = 0xFF000000u;

// Returns nothing because ASSERT can only be used in void functions. The size is passed
// separately, so bytes of zero inside an image are written too.
void WriteFile(const char* name, const void* bytes, size_t size)
{
    FILE* file = fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes, 1, size, file);
    fclose(file);
}

void WritePng(const char* name, int32_t width, int32_t height, uint32_t pixel)
{
    // One side is widened before the product is taken, so the multiplication is not done in 32
    // bits.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, pixel);
    int32_t size = 0;
    uint8_t* png = PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, &size);
    ASSERT_NE(png, nullptr);
    WriteFile(name, png, static_cast<size_t>(size));
    // The encoder hands its buffer over to the caller, and it must go back through MemFree, not
    // delete or free.
    MemFree(png);
}

class BackgroundFileTest : public testing::Test {
protected:
    void TearDown() override { Background_FreeAll(); }
    FontFileDirectory folder;  // a working directory of the test's own
};

TEST_F(BackgroundFileTest, ImageFileMakesAnOwnedPageEntryNamingItsTexture)
{
    WritePng("hill.png", 5, 3, kRed);
    CBackground background;
    ASSERT_TRUE(background.LoadFromFile("hill.png", false, false, false, true));
    EXPECT_EQ(background.GetWidth(), 5);
    EXPECT_EQ(background.GetHeight(), 3);
    ASSERT_NE(background.GetBitmap(), nullptr);
    EXPECT_TRUE(background.OwnsPageEntry());
    ASSERT_NE(background.GetPageEntry(), nullptr);
    // The entry made for a loaded file must name the background's own texture and span the whole
    // image, here all 5 columns.
    EXPECT_EQ(background.GetPageEntry()->texture, background.GetTexture());
    EXPECT_EQ(background.GetPageEntry()->cropWidth, 5);
    EXPECT_TRUE(Texture_Exists(background.GetTexture()));
}

TEST_F(BackgroundFileTest, JpegAndGifFilesDecodeToTheirSizeAndColours)
{
    const Bytes jpeg = MakeGreyJpeg(3, 2, 200);
    WriteFile("grey.jpg", jpeg.data(), jpeg.size());
    GifImage image;
    image.screenWidth = image.width = 2;
    image.screenHeight = image.height = 1;
    image.globalColours = {{10, 20, 30}, {40, 50, 60}};
    // The first pixel uses colour 1, which is 40, 50, 60 or 0x28, 0x32, 0x3C; with red lowest and
    // full alpha that is 0xFF3C3228, the value in the table below.
    image.indices = {1, 0};
    const Bytes gif = MakeGif(image);
    WriteFile("two.gif", gif.data(), gif.size());
    const struct {
        const char* file;
        int32_t width, height;
        uint32_t first;  // the bytes red, green, blue, alpha
    } cases[] = {
        {"grey.jpg", 3, 2, 0xFFC8C8C8u},
        {"two.gif", 2, 1, 0xFF3C3228u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CBackground background;
        ASSERT_TRUE(background.LoadFromFile(c.file, false, false, false, true));
        EXPECT_EQ(background.GetWidth(), c.width);
        EXPECT_EQ(background.GetHeight(), c.height);
        ASSERT_NE(background.GetBitmap(), nullptr);
        const uint32_t first = background.GetBitmap()->GetData().pixels[0];
        // Each byte is compared on its own with a tolerance of 2, as JPEG is lossy and a grey of
        // 200 (0xC8) may come back slightly off. Comparing whole words would turn a small step in
        // a high byte into a huge difference.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>(first >> shift & 0xFF), static_cast<int>(c.first >> shift & 0xFF), 2)
                << "byte " << shift / 8;
    }
}

TEST_F(BackgroundFileTest, FilesThatCannotBeReadOrDecodedFailAndLeaveNothing)
{
    // The full PNG signature followed by rubbish: the file is recognised by its start and then
    // fails while being decoded.
    static const uint8_t kBadPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
    static const char kBadGif[] = "GIF89a and then nothing";
    WriteFile("bad.png", kBadPng, sizeof kBadPng);
    WriteFile("bad.gif", kBadGif, sizeof kBadGif);
    WriteFile("notes.txt", "plain", 5);
    const struct {
        const char* file;
        const char* console;
    } cases[] = {
        {"missing.png", ""},
        {"bad.png", "Failed to decode background data in bad.png\n"},
        {"bad.gif", "Failed to decode background data in bad.gif\n"},  // GIF fails, then the PNG test
        {"notes.txt", "Failed to decode background data in notes.txt\n"},
    };
    for (const auto& c : cases) {
        CBackground background;
        // The background starts with an image, so the checks below prove that a failed load also
        // drops the old one. It is made before the capture begins.
        background.CreateColour(4, 4, 0xFF, false);
        ConsoleCapture capture;
        EXPECT_FALSE(background.LoadFromFile(c.file, false, false, false, false)) << c.file;
        // The decoders may say what went wrong first; the background's line
        // comes last, once.
        const std::string& text = capture.console.text;
        const std::string line = c.console;
        // The text must end with the line, and the first place where the line is found must be
        // that end, so it cannot occur earlier as well. For the missing file the line is empty,
        // and then the whole text must be empty.
        EXPECT_TRUE(text.size() >= line.size() && text.compare(text.size() - line.size(), line.size(), line) == 0 &&
                    (line.empty() ? text.empty() : text.find(line) == text.size() - line.size()))
            << c.file << ": " << text;
        EXPECT_EQ(background.GetTexture(), -1);
        EXPECT_EQ(background.GetPageEntry(), nullptr);
        EXPECT_EQ(background.GetBitmap(), nullptr);
        EXPECT_EQ(background.GetWidth(), 0);
    }
}

TEST_F(BackgroundFileTest, TableAddOfAFileThatFailsGivesMinusOneAndNoSlot)
{
    // Empties the table, so the first good add must get index 0.
    Background_Reset();
    WritePng("ok.png", 2, 2, kRed);
    // Four bytes without the terminating zero. The hex escape stops at P, which is not a hex
    // digit.
    WriteFile("bad.png", "\x89PNG", 4);
    ConsoleCapture capture;
    EXPECT_EQ(Background_Add("bad.png", false, false, false), -1);
    EXPECT_EQ(Background_SlotCount(), 0);
    // Index 0 is still free because the failed add before it left no slot; the next failure
    // likewise leaves the count at 1.
    EXPECT_EQ(Background_Add("ok.png", false, false, false), 0);
    EXPECT_EQ(Background_Add("missing.png", false, false, false), -1);
    EXPECT_EQ(Background_SlotCount(), 1);
}

TEST_F(BackgroundFileTest, OwnedPageEntryGoesWithItsTexture)
{
    CBackground background;
    background.CreateColour(4, 4, 0xFF, false);
    // Noted now, because the background answers -1 once the load below has failed.
    const int32_t texture = background.GetTexture();
    ASSERT_NE(background.GetPageEntry(), nullptr);
    EXPECT_FALSE(background.LoadFromFile("missing.png", false, false, false, false));
    EXPECT_FALSE(Texture_Exists(texture));
    // Another texture takes the freed id; the background must not name it.
    std::vector<uint32_t> pixels(4, kRed);
    const int32_t other = Texture_CreateFromPixels(2, 2, pixels.data(), 16);
    // The check that follows means something only if the id really is used again; a stale page
    // entry would then name this unrelated texture.
    EXPECT_EQ(other, texture);
    EXPECT_EQ(background.GetPageEntry(), nullptr);

    CBackground freed;
    freed.CreateColour(4, 4, 0xFF, false);
    // Freeing the texture directly is the second way to lose it, and it must drop the page entry
    // too.
    freed.FreeTexture();
    EXPECT_EQ(freed.GetPageEntry(), nullptr);
    EXPECT_EQ(freed.GetTexture(), -1);
    // No background owns this texture, so the test frees it.
    Texture_Free(other);
}

TEST_F(BackgroundFileTest, ImageLargerThanTheTextureLimitBecomesASolidImageOfTheLimit)
{
    const int32_t limit = GPUTexture_GetMaxSize();
    // Five columns over the limit, while the height of 2 is within it: only the width is cut, to
    // the limit, and the height stays.
    CBitmap32 wide(limit + 5, 2, 0x00FF00);
    TBitmap* image = wide.ToBitmap();
    ConsoleCapture capture;
    CBackground background;
    background.CreateFromBitmap(image, false, false, false, false);
    // The bitmap passed in remains the test's. The background keeps working afterwards because it
    // holds a bitmap of its own, checked below.
    delete image;
    char expected[128];
    snprintf(expected, sizeof expected,
             "Error creating background: image width or height exceeds maximum texture size of %d\n", limit);
    EXPECT_EQ(capture.console.text, expected);
    EXPECT_EQ(background.GetWidth(), limit);
    EXPECT_EQ(background.GetHeight(), 2);
    ASSERT_NE(background.GetBitmap(), nullptr);
    EXPECT_EQ(background.GetBitmap()->GetWidth(), limit);
}

TEST_F(BackgroundFileTest, AlphaFromAnotherNeedsBothBitmaps)
{
    CBackground plain;
    CBackground coloured;
    coloured.CreateColour(2, 2, 0xFFFFFF, false);
    ConsoleCapture capture;
    // The source has no bitmap at all, so the call stops with the message even though the target
    // has one.
    coloured.SetAlphaFromBackground(plain);
    EXPECT_EQ(capture.console.text, "Both bitmaps need to be duplicated first\n");
}

// A data-file background over an 8 x 8 texture page entry: a 4 x 4 region
// standing for an 8 x 8 image (the page copy scaled down by 2).
class PageBackgroundTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A black page with a red square from (2, 2) to (5, 5). Its first pixel is at index 2 * 8
        // + 2 = 18.
        std::vector<uint32_t> pixels(64, kBlack);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                pixels[static_cast<size_t>(y + 2) * 8 + x + 2] = kRed;
        texture = Texture_CreateFromPixels(8, 8, pixels.data(), 64 * 4);
        // A block {record, page entry}: the record at 4, its entry at 32.
        block.assign(64, 0);
        // Six words from offset 4 on. The fifth, at offset 20, holds 32, the place of the page
        // entry counted from the start of the block; the 1 is the flag read back through
        // GetSmooth.
        const uint32_t words[] = {0, 0, 1, 0, 32, 0};
        memcpy(block.data() + 4, words, sizeof words);
        // Eleven 16-bit values: the region's corner 2, 2 and size 4 x 4, an offset of 0, 0, the
        // crop size 8 x 8, the original size 8 x 8, and the texture. They take 22 bytes, 32 to 53
        // of the 64.
        const int16_t entry[11] = {2, 2, 4, 4, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(texture)};
        memcpy(block.data() + 32, entry, sizeof entry);
        // DataFile points into the vector, so the block must not be resized while it is in use.
        // TearDown clears DataFile before the vector is destroyed.
        DataFile.base = block.data();
        DataFile.size = static_cast<uint32_t>(block.size());
    }
    void TearDown() override
    {
        DataFile = LoadedBlock();
        Texture_Free(texture);
    }
    std::vector<uint8_t> block;
    int32_t texture = -1;
};

TEST_F(PageBackgroundTest, CopySharesThePageUntilItsPixelsAreReadBackAtHalfSize)
{
    CBackground source;
    ASSERT_TRUE(source.LoadFromChunk(4));
    // The width is that of the original image, 8, and not the 4 columns kept on the page.
    EXPECT_EQ(source.GetWidth(), 8);
    EXPECT_TRUE(source.GetSmooth());

    CBackground copy;
    copy.Assign(source);
    // Both point to the same entry, which the copy does not own and therefore must not free.
    EXPECT_EQ(copy.GetPageEntry(), source.GetPageEntry());
    EXPECT_FALSE(copy.OwnsPageEntry());
    EXPECT_EQ(copy.GetBitmap(), nullptr);

    // Only the 4 x 4 pixels on the page are read; they are not enlarged to 8 x 8. The copy then
    // gets its own texture and entry.
    ASSERT_TRUE(copy.CopyPixelsFromPage());
    ASSERT_NE(copy.GetBitmap(), nullptr);
    EXPECT_EQ(copy.GetBitmap()->GetWidth(), 4);
    EXPECT_EQ(copy.GetBitmap()->GetHeight(), 4);
    // Red proves that reading starts at the region's corner (2, 2), since the page's own corner is
    // black.
    EXPECT_EQ(copy.GetBitmap()->GetData().pixels[0], kRed);
    EXPECT_TRUE(copy.OwnsPageEntry());
    const TexturePageEntry* entry = copy.GetPageEntry();
    ASSERT_NE(entry, nullptr);
    // The source keeps its entry untouched; the copy now has a separate one.
    EXPECT_NE(entry, source.GetPageEntry());
    EXPECT_EQ(entry->width, 4);
    EXPECT_EQ(entry->cropWidth, 8);  // still drawn at the original size
    EXPECT_EQ(entry->originalHeight, 8);
    EXPECT_EQ(entry->texture, copy.GetTexture());
    EXPECT_FALSE(copy.CopyPixelsFromPage());  // it has its bitmap now
}

class BackgroundGpuTest : public GpuTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as the frame needs what it prepares; TearDown goes in
        // the opposite order.
        GpuTest::SetUp();
        StartOpaqueFrame();
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        GpuTest::TearDown();
    }
    // Counts the vertices still waiting in the current batch. Only the count is wanted, so the
    // returned pointer is ignored.
    static int OpenCount()
    {
        int count = 0;
        VertexBuilder_OpenVertices(&count);
        return count;
    }
};

TEST_F(BackgroundGpuTest, ScaledColourBackgroundCoversItsAreaAndAStretchToNothingDrawsNothing)
{
    CBackground background;
    background.CreateColour(4, 4, 0x0000FF, false);
    // 4 x 4 pixels at scale 2 cover 8 x 8 from (10, 10), so 17 is the last red column and row and
    // 18 is black again. White at full alpha leaves the colour as it is.
    background.DrawExt(10, 10, 2, 2, 0, 0xFFFFFF, 1.0f);
    // The drawing waits in the batch until it is flushed; without this the screen copy would not
    // show it yet.
    VertexBuilder_Flush();
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 10), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 17, 17), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 18, 18), kBlack);
    EXPECT_EQ(PixelAt(ScreenCopy(), 9, 10), kBlack);

    // Nothing is flushed from here on, so an unchanged count shows that no vertices were added for
    // a width of 0, a height of -1 or a background without an image.
    const int before = OpenCount();
    background.DrawStretched(0, 0, 0, 10, 0xFFFFFF, 1.0f);
    background.DrawStretched(0, 0, 10, -1, 0xFFFFFF, 1.0f);
    CBackground empty;
    empty.DrawStretched(0, 0, 10, 10, 0xFFFFFF, 1.0f);
    EXPECT_EQ(OpenCount(), before);
}

}  // namespace
