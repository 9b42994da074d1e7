// The texture table, texture handles and the textured-quad emitters: slots
// reused first-free, the used fraction of padded textures, page entries
// drawn texel for texel, trimmed margins, tiling over the visible region in
// whole batches, the rotation thresholds, and handles that never hold an
// address.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "render/DrawState.h"
#include "render/GraphicsView.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"

namespace {

// Draws patterned textures through the table, page entries and handles, and checks the result at
// two levels: the vertices waiting in the open batch and the pixels on the screen copy. Patterned
// makes a texture whose texels follow from their coordinates, so the expected pixel of any copy
// can be computed. Open must be called before VertexBuilder_Flush, and ReadBack or PixelAt after
// it. Where nothing may be drawn, the builder's request count has to stay unchanged. This colour
// is the opaque black left by StartOpaqueFrame, so a pixel that still has it was not drawn on.
constexpr uint32_t kTableBlack = 0xFF000000u;

// A pattern no two nearby texels share.
uint32_t Texel(int x, int y)
{
    // Red is x * 5, green y * 7 and blue x + y, each modulo 256, under full alpha. Texel (210,
    // 170) gives red 0x1A, green 0xA6 and blue 0x7C, so 0xFF7CA61A.
    return 0xFF000000u | static_cast<uint32_t>(y * 7 % 256) << 8 | static_cast<uint32_t>(x * 5 % 256) |
           static_cast<uint32_t>((x + y) % 256) << 16;
}

// Keeps the ids of the textures a test makes and clears the batch, the textures and the page
// handles after it, before the base class shuts the renderer down.
class TextureTableTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        StartOpaqueFrame();
    }
    void TearDown() override
    {
        // Several tests end with vertices still batched, so the batch is started afresh before the
        // textures they were drawn from are freed.
        VertexBuilder_NewFrame();
        // Ids that a test has freed itself stay in the list, so Texture_Free has to accept an
        // empty slot.
        for (int id : textures)
            Texture_Free(id);
        // Handles refer to entries by address, and the entries are locals of the tests, gone by
        // now.
        TextureHandle_ForgetAllPages();
        GpuTest::TearDown();
    }
    int Patterned(int width, int height)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = Texel(x, y);
        }
        const int id = Texture_CreateFromPixels(width, height, pixels.data(), width * height * 4);
        textures.push_back(id);
        return id;
    }
    // Copies out the open batch, so the result stays valid when the builder moves on. With no open
    // vertices it is empty, and the size checks in the tests then fail before any element is read.
    static std::vector<Vertex24> Open()
    {
        int count = 0;
        const Vertex24* v = static_cast<const Vertex24*>(VertexBuilder_OpenVertices(&count));
        return v != nullptr ? std::vector<Vertex24>(v, v + count) : std::vector<Vertex24>{};
    }
    std::vector<int> textures;
};

TEST_F(TextureTableTest, FreedSlotIsTakenFirstAndTheTableGrowsByOne)
{
    int ids[5];
    for (int& id : ids)
        id = Patterned(1, 1);
    // Taken while all five slots are in use: the next texture must refill the freed slot, and the
    // one after it must get this number as its id, one past the old end.
    const int count = Texture_Count();
    Texture_Free(ids[2]);
    EXPECT_FALSE(Texture_Exists(ids[2]));
    EXPECT_EQ(Texture_GetEntry(ids[2]), nullptr);
    EXPECT_EQ(Patterned(1, 1), ids[2]);
    EXPECT_EQ(Patterned(1, 1), count);
    EXPECT_EQ(Texture_Count(), count + 1);
}

TEST_F(TextureTableTest, PaddedImageUsesItsShareOfTheGPUTexture)
{
    // Each side grows to the next power of two, 300 to 512 and 200 to 256, so the image ends at u
    // = 0.5859375 and v = 0.78125.
    const int id = Patterned(300, 200);
    const TextureEntry* entry = Texture_GetEntry(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->texture->width, 512);
    EXPECT_EQ(entry->texture->height, 256);
    EXPECT_FLOAT_EQ(Texture_GetUVWidth(id), 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(Texture_GetUVHeight(id), 200.0f / 256.0f);
    // One id below the table, the first past its end and one far beyond: each gets the full width
    // of 1.
    for (int bad : {-1, Texture_Count(), 1 << 20})
        EXPECT_EQ(Texture_GetUVWidth(bad), 1.0f) << bad;
}

TEST_F(TextureTableTest, PageEntryDrawnOneToOneGivesTheExactTexels)
{
    const int page = Patterned(300, 200);
    // A 30 x 20 image at (210, 170) on the page, trimmed by (3, 2) from a
    // 40 x 30 original.
    TexturePageEntry entry = {210, 170, 30, 20, 3, 2, 30, 20, 40, 30, static_cast<int16_t>(page)};
    ASSERT_TRUE(TexturePageEntry_Draw(&entry, 5, 7));
    VertexBuilder_Flush();
    // The draw position (5, 7) plus the trim (3, 2) puts the first texel at (8, 9).
    const std::vector<uint32_t> pixels = ReadBack(ScreenCopy(), 8, 9, 30, 20);
    int wrong = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x)
            wrong += pixels[static_cast<size_t>(y) * 30 + x] != Texel(210 + x, 170 + y);
    }
    EXPECT_EQ(wrong, 0);
    // Column 7 lies in the left margin, which starts at 5; column 38 = 8 + 30 is the first one
    // past the image.
    EXPECT_EQ(PixelAt(ScreenCopy(), 7, 9), kTableBlack) << "the trimmed margin stays empty";
    EXPECT_EQ(PixelAt(ScreenCopy(), 38, 9), kTableBlack);
}

TEST_F(TextureTableTest, EmptyCropIsDrawnAndKeptOnePixelWide)
{
    const int page = Patterned(16, 16);
    // The crop size is 0 x 0 here. Drawing raises it to 1 x 1 in the entry itself, so the entry
    // passed in is changed for later draws too.
    TexturePageEntry entry = {2, 3, 1, 1, 0, 0, 0, 0, 1, 1, static_cast<int16_t>(page)};
    ASSERT_TRUE(TexturePageEntry_DrawScaled(&entry, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(entry.cropWidth, 1);
    EXPECT_EQ(entry.cropHeight, 1);
    const std::vector<Vertex24> v = Open();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 1.0f);
}

TEST_F(TextureTableTest, PartStartingInTheTrimmedMarginStartsAtTheFirstCroppedColumn)
{
    const int page = Patterned(64, 64);
    // Cropped image 20 x 10 at (8, 8) on the page, 6 pixels in from the left
    // of its untrimmed image.
    TexturePageEntry entry = {8, 8, 20, 10, 6, 0, 20, 10, 32, 10, static_cast<int16_t>(page)};
    // Asks for 12 columns from column 2 of the untrimmed image, at (10, 20) and scale 2 across.
    // Columns 2 to 5 are margin, so the drawing starts at 10 + 4 x 2 = 18 and ends at 18 + 8 x 2 =
    // 34.
    ASSERT_TRUE(TexturePageEntry_DrawPart(&entry, 2, 0, 12, 10, 10, 20, 2, 1, 0, 0xFFFFFF, 1));
    const std::vector<Vertex24> v = Open();
    ASSERT_EQ(v.size(), 6u);
    // Moved right by (6 - 2) x scale 2; 12 - 4 = 8 columns left, drawn 16 wide.
    EXPECT_FLOAT_EQ(v[0].x, 18.0f);
    EXPECT_FLOAT_EQ(v[1].x, 34.0f);
    const TextureEntry* t = Texture_GetEntry(page);
    EXPECT_FLOAT_EQ(v[0].u, 8 * t->texelWidth) << "crop column 0";
    EXPECT_FLOAT_EQ(v[1].u, 16 * t->texelWidth);
    // Order top-left, top-right, bottom-left, top-right, bottom-right,
    // bottom-left.
    EXPECT_FLOAT_EQ(v[2].y, 30.0f);
    EXPECT_FLOAT_EQ(v[2].x, 18.0f);
    EXPECT_FLOAT_EQ(v[4].x, 34.0f);
    VertexBuilder_Flush();
    // Pixel 18 shows the crop's first texel, and pixel 17 is still margin: the skipped columns
    // leave a gap instead of shifting the image left.
    EXPECT_EQ(PixelAt(ScreenCopy(), 18, 20), Texel(8, 8));
    EXPECT_EQ(PixelAt(ScreenCopy(), 17, 20), kTableBlack);
}

TEST_F(TextureTableTest, HorizontalTilesCoverTheVisibleRegionFromLeftOfItsEdge)
{
    const int page = Patterned(128, 16);
    TexturePageEntry entry = {0, 0, 100, 10, 0, 0, 100, 10, 100, 10, static_cast<int16_t>(page)};
    Graphics_SetVisibleRegion(0.5f, 0.5f, 1023.0f, 47.0f, 0.0f);  // left 0, right 1024
    const IntRect visible = Graphics_GetVisibleRegion();
    ASSERT_EQ(visible.right - visible.left, 1024);
    for (float x : {0.0f, 250.0f, -730.0f}) {
        SCOPED_TRACE(x);
        // Empties the batch, so that Open returns the tiles of this start position alone.
        VertexBuilder_NewFrame();
        ASSERT_TRUE(TexturePageEntry_DrawTiled(&entry, 0, 0, x, 5, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
        const std::vector<Vertex24> v = Open();
        // The tile count is (1024 + 100 - 1) / 100 + 2 = 13.23, cut to 13, whatever the start
        // position.
        ASSERT_EQ(v.size(), 13u * 6);
        // Vertex 1 of each tile is its top-left, vertex 2 its top-right.
        EXPECT_LE(v[1].x, static_cast<float>(visible.left));
        EXPECT_GE(v[v.size() - 6 + 2].x, static_cast<float>(visible.right));
        // A start left of the region, such as -730, is held only to covering it; the other starts
        // may also begin no more than one tile before its edge.
        if (x >= visible.left) {
            EXPECT_GE(v[1].x, static_cast<float>(visible.left) - 100.0f);
        }
        EXPECT_FLOAT_EQ(v[6 + 1].x - v[1].x, 100.0f);
        EXPECT_FLOAT_EQ(v[1].y, 5.0f);
    }
}

TEST_F(TextureTableTest, ManyTilesGoToTheBatchInRunsOfWholeTiles)
{
    const int page = Patterned(4, 4);
    TexturePageEntry entry = {0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(page)};
    Graphics_SetVisibleRegion(0.5f, 0.5f, 200.0f, 120.0f, 0.0f);
    const IntRect visible = Graphics_GetVisibleRegion();
    const VertexBuilderStats before = VertexBuilder_GetStats();
    ASSERT_TRUE(TexturePageEntry_DrawTiled(&entry, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    // Repeats the emitter's own count, cut to whole tiles: a region 200 wide would give (200 + 2 -
    // 1) / 2 + 2 = 102.5, so 102 columns. The counts below are exact, so this must change together
    // with the emitter.
    const int columns = static_cast<int>((visible.right - visible.left + 2 - 1) / 2.0f + 2);
    const int rows = static_cast<int>((visible.bottom - visible.top + 2 - 1) / 2.0f + 2);
    const int tiles = columns * rows;
    // 16384 / 6 is 2730 tiles, so more than 5460 are needed for the draw to take at least three
    // runs.
    ASSERT_GT(tiles, 16384 / 6 * 2);
    // Runs of at most 16384 vertices, whole tiles each: 2730 tiles.
    const VertexBuilderStats after = VertexBuilder_GetStats();
    // The division rounds up, as a last partly filled run is a request too: 5461 tiles would take
    // 3.
    EXPECT_EQ(after.requests - before.requests, static_cast<uint64_t>((tiles + 2729) / 2730));
    EXPECT_EQ(after.vertices - before.vertices, static_cast<uint64_t>(tiles) * 6);
    EXPECT_EQ(Open().size() % 6, 0u);
}

TEST_F(TextureTableTest, TilingAtTheSmallestScaleIsRefusedRatherThanRunForHours)
{
    // A pitch of 0.0001 pixels over a 64 x 48 region would be 640,000 x
    // 480,000 tiles.
    const int page = Patterned(4, 4);
    TexturePageEntry entry = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(page)};
    Graphics_SetVisibleRegion(0.5f, 0.5f, 63.0f, 47.0f, 0.0f);
    // Has to be in place before the draw, because the refusal is known by its console message.
    ConsoleCapture capture;
    const uint64_t requests = VertexBuilder_GetStats().requests;
    // A refused tiling still returns true; that nothing was drawn shows only in the request count
    // and the message.
    EXPECT_TRUE(TexturePageEntry_DrawTiled(&entry, 0, 0, 0, 0, 0.0001f, 0.0001f, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(VertexBuilder_GetStats().requests, requests);
    EXPECT_NE(capture.console.text.find("refused"), std::string::npos) << capture.console.text;
    // Below the smallest scale nothing is drawn at all.
    EXPECT_FALSE(TexturePageEntry_DrawTiled(&entry, 0, 0, 0, 0, 0.00005f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
}

TEST_F(TextureTableTest, SmallAnglesAreIgnoredOnlyByTheScaledAndPartEmitters)
{
    const int id = Patterned(8, 8);
    TexturePageEntry entry = {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(id)};
    // In radians. Over 8 texels at scale 100, the angle moves the far corner by about 0.0005 x 800
    // = 0.4 pixels, enough to tell a turned quad from a straight one.
    const float angle = 0.0005f;
    // The emitters differ in their parameters, so captureless lambdas bring them to one function
    // pointer type; each uses either the id or the entry.
    struct {
        const char* name;
        bool (*draw)(int id, TexturePageEntry* entry, float angle);
        bool rotated;
    } const cases[] = {
        {"texture scaled",
         [](int i, TexturePageEntry*, float a) { return Texture_DrawScaled(i, 0, 0, 0, 0, 100, 100, a, 0xFFFFFF, 1); },
         false},
        {"texture part",
         [](int i, TexturePageEntry*, float a) {
             return Texture_DrawPart(i, 0, 0, 8, 8, 0, 0, 100, 100, a, 0xFFFFFF, 1);
         },
         false},
        {"page scaled",
         [](int, TexturePageEntry* e, float a) {
             return TexturePageEntry_DrawScaled(e, 0, 0, 0, 0, 100, 100, a, 0xFFFFFF, 1);
         },
         false},
        {"page part",
         [](int, TexturePageEntry* e, float a) {
             return TexturePageEntry_DrawPart(e, 0, 0, 8, 8, 0, 0, 100, 100, a, 0xFFFFFF, 1);
         },
         false},
        {"texture general",
         [](int i, TexturePageEntry*, float a) {
             return Texture_DrawGeneral(i, 0, 0, 8, 8, 0, 0, 100, 100, a, 0, 0, 0, 0, 1);
         },
         true},
        {"page general",
         [](int, TexturePageEntry* e, float a) {
             return TexturePageEntry_DrawGeneral(e, 0, 0, 8, 8, 0, 0, 100, 100, a, 0, 0, 0, 0, 1);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VertexBuilder_NewFrame();
        ASSERT_TRUE(c.draw(id, &entry, angle));
        const std::vector<Vertex24> v = Open();
        ASSERT_EQ(v.size(), 6u);
        // The top-right corner: (800, 0) unturned, else y = -sin(a) x 800.
        const float topRightY = v[1].y;
        // Screen y grows downwards, so a positive angle lifts the right corner to a negative y. An
        // ignored angle must leave exactly 0, with no tolerance.
        if (c.rotated)
            EXPECT_NEAR(topRightY, -std::sin(angle) * 800.0f, 1e-4);
        else
            EXPECT_EQ(topRightY, 0.0f);
    }
}

TEST_F(TextureTableTest, BadIdsAndNullEntriesDrawNothing)
{
    const uint64_t requests = VertexBuilder_GetStats().requests;
    // Names texture 30000, far beyond the few made here, as an entry would whose page is not in
    // the table.
    TexturePageEntry stale = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 30000};
    EXPECT_FALSE(Texture_Draw(-1, 0, 0));
    EXPECT_FALSE(Texture_DrawScaled(Texture_Count(), 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(TexturePageEntry_Draw(nullptr, 0, 0));
    EXPECT_FALSE(TexturePageEntry_Draw(&stale, 0, 0));
    EXPECT_FALSE(TexturePageEntry_DrawTiled(&stale, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(VertexBuilder_GetStats().requests, requests);
}

TEST_F(TextureTableTest, HandlesNameIdsAndRegisteredEntriesAndNothingElse)
{
    const int id = Patterned(2, 2);
    TexturePageEntry entry = {0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(id)};
    // Equal to the first entry in every field, so a different handle for it shows that handles
    // follow the entry itself and not its contents.
    TexturePageEntry other = entry;
    const int64_t handle = TextureHandle_ForPage(&entry);
    EXPECT_EQ(TextureHandle_ForPage(&entry), handle) << "one handle per entry";
    EXPECT_NE(TextureHandle_ForPage(&other), handle);
    const TextureRef page = TextureHandle_Resolve(handle);
    EXPECT_EQ(page.kind, TEXTURE_HANDLE_PAGE);
    EXPECT_EQ(page.entry, &entry);
    EXPECT_EQ(page.id, id);
    EXPECT_EQ(TextureHandle_Resolve(id).kind, TEXTURE_HANDLE_ID);
    EXPECT_EQ(TextureHandle_Resolve(-1).kind, TEXTURE_HANDLE_NONE);
    // Values near valid ones: just below the -1 that means none, the first unused id, an
    // unregistered page handle, the value just under the page tag, a raw address and the lowest
    // integer. Each must be turned down without being followed as a pointer.
    const int64_t forged[] = {
        -2, Texture_Count(), handle + 100, TEXTURE_HANDLE_PAGE_TAG - 1, reinterpret_cast<intptr_t>(&entry), INT64_MIN};
    for (int64_t value : forged)
        EXPECT_EQ(TextureHandle_Resolve(value).kind, TEXTURE_HANDLE_INVALID) << value;
    // A real must be a whole number to name an id, so 0.5 too much is invalid rather than rounded.
    // 1e300 does not fit 64 bits, and C++ leaves converting it undefined, so the range has to be
    // checked first.
    EXPECT_EQ(TextureHandle_ResolveReal(static_cast<double>(id) + 0.5).kind, TEXTURE_HANDLE_INVALID);
    EXPECT_EQ(TextureHandle_ResolveReal(1e300).kind, TEXTURE_HANDLE_INVALID);
    TextureHandle_ForgetPage(&entry);
    EXPECT_EQ(TextureHandle_Resolve(handle).kind, TEXTURE_HANDLE_INVALID) << "a forgotten entry";
    Texture_Free(id);
    EXPECT_EQ(TextureHandle_Resolve(id).kind, TEXTURE_HANDLE_INVALID) << "a freed id";
}

TEST_F(TextureTableTest, AlphaMapBecomesWhiteWithCoverageAsAlpha)
{
    const uint8_t coverage[4] = {0, 64, 128, 255};
    const int id = Texture_CreateFromAlphaMap(2, 2, coverage);
    // Made without Patterned, so it has to be listed by hand to be freed.
    textures.push_back(id);
    const TextureEntry* entry = Texture_GetEntry(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 2);
    EXPECT_EQ(entry->texture->pixels[0], 0x00FFFFFFu);
    EXPECT_EQ(entry->texture->pixels[1], 0x40FFFFFFu);
    // Rows are as far apart as the GPU texture is wide, which can exceed the image's width, so
    // texel (1, 1) is found from the texture's width.
    EXPECT_EQ(entry->texture->pixels[entry->texture->width + 1], 0xFFFFFFFFu);
}

}  // namespace
