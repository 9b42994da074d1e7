// Where a texture shows: the cells a texel inks (its own and those within
// one texel), the rectangles joined from inked cells within a region, the
// states under which a clear texel changes nothing, and tiles drawn as only
// their inked parts giving the very pixels of the whole tiles. Opaque
// textures: when blending may be turned off for them, and a draw with it
// off among blended ones giving the pixels of blending on.
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "render/GPUTexturePixels.h"
#include "render/GraphicsView.h"
#include "render/OpaqueDraw.h"
#include "render/TextureInk.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/MemoryManager.h"

// Checks the ink map on plain pixel arrays, then, on a live renderer, the rectangles, yes-or-no
// answers and frames that depend on it. Sparse lists of texels become images in Image and textures
// in Uploaded; results are compared as vectors or as pixels read back from the screen copy. Render
// and sampler states outlast a table row, so the loops put the base states back around each
// change. Quads wait in the vertex batch, which has to be flushed before a frame is read. This
// operator stands outside the unnamed namespace so that argument-dependent lookup finds it when
// vectors of rectangles are compared.
bool operator==(const TextureInkRect& a, const TextureInkRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

// One texel to set in an otherwise clear image. Nothing checks the coordinates, so they must lie
// inside the image they are given to.
struct Texel {
    int x, y;
    uint32_t colour;  // 0xAABBGGRR
};

std::vector<uint32_t> Image(int width, int height, const std::vector<Texel>& texels)
{
    // The background is white with alpha 0, so a test that looked at colour instead of alpha would
    // take every untouched texel for ink.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0x00FFFFFFu);
    for (const Texel& t : texels)
        pixels[static_cast<size_t>(t.y) * width + t.x] = t.colour;
    return pixels;
}

// Opaque texels over a whole side x side image, no two neighbours alike.
std::vector<Texel> Pattern(int side, int xStep, int yStep)
{
    std::vector<Texel> texels;
    for (int y = 0; y < side; ++y) {
        // The remainder keeps the sum within the low 24 bits, so alpha stays 255. With side 64 and
        // steps 37 and 11 the last texel gets 63 x 48 = 3024, or 0xFF000BD0.
        for (int x = 0; x < side; ++x)
            texels.push_back({x, y, 0xFF000000u | static_cast<uint32_t>(x * xStep + y * yStep) % 0xFFFFFFu});
    }
    return texels;
}

// How many pixels of two frames of one size differ.
int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int differ = 0;
    // Only the length of the first frame is looked at, so the second must be at least as long.
    for (size_t i = 0; i < a.size(); ++i)
        differ += a[i] != b[i];
    return differ;
}

// The inked cells of a 16 x 16 image, row by row.
std::vector<int> InkedCells(const std::vector<Texel>& texels)
{
    const std::vector<uint32_t> pixels = Image(16, 16, texels);
    // Cells are 8 x 8 texels, so a 16 x 16 image has a map of four bytes. The caller owns the map:
    // it is copied out and then given back with MemFree.
    uint8_t* map = TextureInk_Map(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 16);
    std::vector<int> cells(map, map + 4);
    MemFree(map);
    return cells;
}

TEST(TextureInkMap, ATexelInksItsCellAndEveryCellWithinOneTexel)
{
    // A texel at (7, 3) reaches columns 6 to 8, and column 8 belongs to the next cell, so cells 0
    // and 1 are inked. One at (8, 8) reaches 7 to 9 both ways and inks all four. At (15, 15) the
    // reach past the image is dropped. An alpha of 1 is already ink.
    const struct {
        const char* name;
        std::vector<Texel> texels;
        std::vector<int> cells;
    } kCases[] = {
        {"nothing", {}, {0, 0, 0, 0}},
        {"colour without alpha", {{3, 3, 0x00FFFFFFu}}, {0, 0, 0, 0}},
        {"inside a cell", {{3, 3, 0x01000000u}}, {1, 0, 0, 0}},
        {"on a cell's right edge", {{7, 3, 0xFF0000FFu}}, {1, 1, 0, 0}},
        {"on a cell's left edge", {{8, 12, 0xFF0000FFu}}, {0, 0, 1, 1}},
        {"on a cell's bottom edge", {{12, 7, 0xFF0000FFu}}, {0, 1, 0, 1}},
        {"at a corner of four cells", {{8, 8, 0xFF0000FFu}}, {1, 1, 1, 1}},
        {"at the image's corner", {{15, 15, 0xFF0000FFu}}, {0, 0, 0, 1}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(InkedCells(c.texels), c.cells) << c.name;
}

// A frame with point sampling, and textures that are freed when the test ends. The base set-up
// must run first because the rest needs its device, and the base teardown last because it shuts
// the renderer down.
class TextureInkTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        StartOpaqueFrame();
        // Linear filtering alone makes TextureInk_ClearIsInvisible answer false, so the tests
        // start without it.
        Graphics_SetInterpolation(false);
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        for (int id : textures)
            Texture_Free(id);
        GpuTest::TearDown();
    }
    // A texture of the image, with its GPU copy (and so its map) made.
    int Uploaded(int width, int height, const std::vector<Texel>& texels)
    {
        const std::vector<uint32_t> pixels = Image(width, height, texels);
        const int id = Texture_CreateFromPixels(width, height, pixels.data(), width * height * 4);
        // Recorded at once, so that TearDown frees the texture even if the test stops early.
        textures.push_back(id);
        GPUTexture_Ensure(Texture_GetGPUTexture(id), false, 0);
        return id;
    }
    // Gives colour and alpha the same pair of factors, from which the tables change one at a time.
    // Stencil, depth writes and the alpha test are not touched here, so a test that changes them
    // has to put them back itself.
    static void NormalBlending()
    {
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
        GPUState_SetRenderState(RS_SRCBLEND, 5);
        GPUState_SetRenderState(RS_DESTBLEND, 6);
        GPUState_SetRenderState(RS_SRCBLENDALPHA, 5);
        GPUState_SetRenderState(RS_DESTBLENDALPHA, 6);
    }
    std::vector<int> textures;
};

// Turns a negative count, the sign that no list could be given, into a single rectangle of -1s.
// That keeps a refusal apart from an empty list, which means that the region is wholly clear.
std::vector<TextureInkRect> Rects(GPUTexture* texture, int x, int y, int width, int height, int capacity = 64)
{
    std::vector<TextureInkRect> out(static_cast<size_t>(capacity));
    const int count = TextureInk_Rects(texture, x, y, width, height, out.data(), capacity);
    out.resize(count > 0 ? static_cast<size_t>(count) : 0u);
    return count < 0 ? std::vector<TextureInkRect>{{-1, -1, -1, -1}} : out;
}

TEST_F(TextureInkTest, InkedCellsJoinIntoRunsAndRunsOfTheSameSpanDownwards)
{
    // 32 x 24: cells 0 and 1 of rows 0 and 1 inked; cells 0, 2 and 3 of
    // row 2.
    const int id = Uploaded(32, 24,
                            {{3, 3, 0xFF0000FFu},
                             {11, 3, 0xFF0000FFu},
                             {3, 11, 0xFF0000FFu},
                             {11, 11, 0xFF0000FFu},
                             {27, 19, 0xFF0000FFu},
                             {2, 20, 0xFF0000FFu},
                             {19, 20, 0xFF0000FFu}});
    GPUTexture* texture = Texture_GetGPUTexture(id);
    const std::vector<TextureInkRect> none = {};
    // Rows 0 and 1 both have the run 0 to 16, so they join into one rectangle; row 2 has the runs
    // 0 to 8 and 16 to 32 and stays apart. The second case ends at (24, 22), and its rectangles
    // are cut to that. Three rectangles do not fit a capacity of 2, and a width of 40 passes the
    // 32 texels mapped; both are refused rather than answered in part.
    const struct {
        const char* name;
        int x, y, width, height, capacity;
        std::vector<TextureInkRect> rects;
    } kCases[] = {
        {"the whole texture", 0, 0, 32, 24, 64, {{0, 0, 16, 16}, {0, 16, 8, 24}, {16, 16, 32, 24}}},
        {"a region within cells", 4, 2, 20, 20, 64, {{4, 2, 16, 16}, {4, 16, 8, 22}, {16, 16, 24, 22}}},
        {"a clear region", 16, 0, 16, 16, 64, none},
        {"more rectangles than room", 0, 0, 32, 24, 2, {{-1, -1, -1, -1}}},
        {"past the map", 0, 0, 40, 24, 64, {{-1, -1, -1, -1}}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Rects(texture, c.x, c.y, c.width, c.height, c.capacity), c.rects) << c.name;

    // New pixels written another way leave no map: drawn whole.
    const uint32_t opaque[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    // The write lands in the region that was reported clear above. Had the old map been kept, the
    // new texels would be left out of the drawing.
    GPUTexture_WritePixels(opaque, texture, 20, 4, 2, 2);
    EXPECT_EQ(Rects(texture, 16, 0, 16, 16), (std::vector<TextureInkRect>{{-1, -1, -1, -1}}));
}

TEST_F(TextureInkTest, AClearTexelIsInvisibleOnlyUnderBlendingThatKeepsTheTarget)
{
    const int id = Uploaded(16, 16, {{3, 3, 0xFF0000FFu}});
    GPUTexture* texture = Texture_GetGPUTexture(id);
    // With normal blending, a source of alpha 0 adds nothing and leaves the target whole. Added
    // whole, the clear texels' white would show; with a target alpha factor of zero, the target's
    // alpha would be lost. Stencil and depth can be written even where the colour does not change,
    // and filtering or mip levels mix in neighbouring texels.
    const struct {
        const char* name;
        int index;  // a render state, or -1 - sampler kind of stage 0
        int32_t value;
        bool invisible;
    } kCases[] = {
        {"normal blending", RS_SRCBLEND, 5, true},
        {"zero for the source", RS_SRCBLEND, 1, true},
        {"the target kept whole", RS_DESTBLEND, 2, true},
        {"alpha kept whole", RS_DESTBLENDALPHA, 2, true},
        {"no blending", RS_ALPHABLENDENABLE, 0, false},
        {"the source added whole", RS_SRCBLEND, 2, false},
        {"the target scaled by the source colour", RS_DESTBLEND, 4, false},
        {"alpha replaced", RS_DESTBLENDALPHA, 1, false},
        {"stencil", RS_STENCILENABLE, 1, false},
        {"depth written", RS_ZWRITEENABLE, 1, false},
        {"linear magnification", -1 - SS_MAGFILTER, 1, false},
        {"linear minification", -1 - SS_MINFILTER, 1, false},
        {"a mip chain", -1 - SS_MIPENABLE, 1, false},
    };
    // OpenGL updates the depth buffer only while the depth test is enabled, so the test stays on
    // and the rows differ in depth writes alone.
    GPUState_SetRenderState(RS_ZTESTENABLE, 1);
    for (const auto& c : kCases) {
        NormalBlending();
        GPUState_SetRenderState(RS_ZWRITEENABLE, 0);
        GPUState_SetSamplerState(0, SS_MIPENABLE, 0);
        // Subtracting from -1 again gives the sampler kind back: kind 2 is stored as -3, and -1 -
        // (-3) is 2. The offset keeps kind 0 apart from render state 0.
        if (c.index >= 0)
            GPUState_SetRenderState(c.index, c.value);
        else
            GPUState_SetSamplerState(0, -1 - c.index, c.value);
        EXPECT_EQ(TextureInk_ClearIsInvisible(texture), c.invisible) << c.name;
        // NormalBlending does not undo these, so without the resets a stencil or filter row would
        // make the rows after it false as well.
        GPUState_SetRenderState(RS_STENCILENABLE, 0);
        GPUState_SetRenderState(RS_ZWRITEENABLE, 0);
        Graphics_SetInterpolation(false);
    }
}

// A sparse star texture tiled at scale 2 from quarter-pixel positions over
// a patterned background: drawn as inked parts (normal blending) and drawn
// whole (the same with a stencil test that always passes), the pixels
// agree. From a half pixel, where texel edges meet pixel centres, the tiles
// are drawn whole either way.
TEST_F(TextureInkTest, TilesDrawnAsTheirInkedPartsGiveTheWholeTilesPixels)
{
    // The texels sit where a wrong cut would show: at the first and last corner of the star's
    // area, (8, 16) and (39, 47), and on both sides of cell edges, as (15, 23) and (16, 24) are.
    // Their alphas vary, so a part drawn twice would show too.
    const int page = Uploaded(64, 64,
                              {{8, 16, 0xFFFFFFFFu},
                               {9, 16, 0x80FFFF00u},
                               {15, 23, 0x40FF00FFu},
                               {16, 24, 0xFF00FFFFu},
                               {31, 31, 0xC0FFFFFFu},
                               {39, 47, 0x19FFFFFFu},
                               {24, 40, 0xFF0000FFu},
                               {23, 40, 0x8000FF00u}});
    TexturePageEntry star = {8, 16, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(page)};
    const int background = Uploaded(64, 64, Pattern(64, 37, 11));
    TexturePageEntry backdrop = {0, 0, 64, 64, 0, 0, 64, 64, 64, 64, static_cast<int16_t>(background)};
    Graphics_SetVisibleRegion(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f);

    // At scale 2, texel edges fall at offset + 2k and pixel centres at n + 0.5, so 0.5 is the one
    // offset here whose edges meet centres across. Down the screen it gives 0.5 x 0.5 + 1 = 1.25,
    // which meets none.
    for (float offset : {0.0f, 0.25f, 0.5f, 0.75f, 1.25f, -3.75f}) {
        SCOPED_TRACE(offset);
        std::vector<uint32_t> frames[2];
        uint64_t vertices[2] = {};
        for (int whole = 0; whole < 2; ++whole) {
            // The backdrop is opaque and larger than the screen, so drawing it unblended wipes out
            // the previous pass without a clear.
            GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
            ASSERT_TRUE(TexturePageEntry_Draw(&backdrop, 0, 0));
            NormalBlending();
            // The second pass turns stencil on, under which clear texels do not count as
            // invisible, and this forces whole tiles.
            GPUState_SetRenderState(RS_STENCILENABLE, whole);
            // Taken after the backdrop, so the difference counts the star tiles alone.
            const uint64_t before = VertexBuilder_GetStats().vertices;
            for (const float alpha : {1.0f, 0.5f}) {
                ASSERT_TRUE(TexturePageEntry_DrawTiled(&star, 0, 0, offset, offset * 0.5f + 1.0f, 2, 2, true, true, 0,
                                                       0, 0, 0, 0xFFFFFF, alpha));
            }
            vertices[whole] = VertexBuilder_GetStats().vertices - before;
            VertexBuilder_Flush();
            frames[whole] = ReadBack(ScreenCopy(), 0, 0, kWidth, kHeight);
            GPUState_SetRenderState(RS_STENCILENABLE, 0);
        }
        EXPECT_EQ(DifferingPixels(frames[0], frames[1]), 0);
        // Equal pixels would prove nothing if both passes drew whole tiles, so the vertex counts
        // show which way each went.
        if (offset == 0.5f)
            EXPECT_EQ(vertices[0], vertices[1]) << "drawn whole";
        else
            EXPECT_NE(vertices[0], vertices[1]) << "drawn in parts";
    }
}

TEST_F(TextureInkTest, BlendingMayGoOffOnlyWhenEveryTexelAndColourIsOpaqueAndTheSourceReplaces)
{
    // Despite its name, this texture is clear except for one opaque texel.
    GPUTexture* opaque = Texture_GetGPUTexture(Uploaded(16, 16, {{3, 3, 0xFF0000FFu}}));
    std::vector<Texel> full;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            full.push_back({x, y, x == 15 && y == 15 ? 0xFE00FF00u : 0xFF00FF00u});
    }
    GPUTexture* oneClearer = Texture_GetGPUTexture(Uploaded(16, 16, full));
    // The last texel pushed is (15, 15), the one of alpha 254; raising it to 255 makes the image
    // opaque throughout. The texture before it was built from its own image and keeps the 254.
    full.back().colour = 0xFF00FF00u;
    GPUTexture* whole = Texture_GetGPUTexture(Uploaded(16, 16, full));
    // The translucent colour comes second, so a check of the first colour alone would fail.
    const uint32_t solid[2] = {0xFF102030u, 0xFFFFFFFFu};
    const uint32_t oneTranslucent[2] = {0xFF102030u, 0xFEFFFFFFu};
    // At alpha 1 normal blending gives source x 1 + target x 0, the same as no blending. The
    // refused rows let the target through, change the source, use the alpha test, have no texture,
    // or have no blending left to turn off.
    const struct {
        const char* name;
        GPUTexture* texture;
        const uint32_t* colours;
        int index;  // a render state to set, or -1
        int32_t value;
        bool applies;
    } kCases[] = {
        {"opaque under normal blending", whole, solid, -1, 0, true},
        {"source one, target zero", whole, solid, RS_DESTBLEND, 1, true},
        {"alpha: source one", whole, solid, RS_SRCBLENDALPHA, 2, true},
        {"a texture with a clear texel", opaque, solid, -1, 0, false},
        {"a texel of alpha 254", oneClearer, solid, -1, 0, false},
        {"a colour of alpha 254", whole, oneTranslucent, -1, 0, false},
        {"no texture", nullptr, solid, -1, 0, false},
        {"blending already off", whole, solid, RS_ALPHABLENDENABLE, 0, false},
        {"additive", whole, solid, RS_DESTBLEND, 2, false},
        {"the target scaled by the source colour", whole, solid, RS_DESTBLEND, 4, false},
        {"alpha added", whole, solid, RS_DESTBLENDALPHA, 2, false},
        {"source colour as the source factor", whole, solid, RS_SRCBLEND, 3, false},
        {"alpha test", whole, solid, RS_ALPHATESTENABLE, 1, false},
    };
    for (const auto& c : kCases) {
        NormalBlending();
        if (c.index >= 0)
            GPUState_SetRenderState(c.index, c.value);
        EXPECT_EQ(OpaqueDraw_Applies(c.texture, c.colours, 2), c.applies) << c.name;
        // The alpha test is not among the states NormalBlending sets, so it is cleared by hand.
        GPUState_SetRenderState(RS_ALPHATESTENABLE, 0);
    }
}

// Translucent quads batched before and after an opaque one that covers
// part of them: with blending off for the opaque one, the quad before is
// still drawn blended under it and the one after blended over it.
TEST_F(TextureInkTest, AnOpaqueDrawWithBlendingOffAmongBlendedOnesGivesTheBlendedPixels)
{
    const int id = Uploaded(32, 32, Pattern(32, 41, 13));
    TexturePageEntry tile = {0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(id)};
    GPUTexture* texture = Texture_GetGPUTexture(id);
    std::vector<uint32_t> frames[2];
    for (int off = 0; off < 2; ++off) {
        // ClearScreen goes straight to the device while quads may still wait in the batch, so the
        // batch is emptied first.
        VertexBuilder_Flush();
        ClearScreen();
        NormalBlending();
        // The three tiles start at (0, 0), (16, 8) and (28, 14) and are 32 square, so all overlap
        // in columns 28 to 31 and rows 14 to 31. A quad drawn out of order or with the wrong
        // blending changes pixels there.
        ASSERT_TRUE(TexturePageEntry_DrawScaled(&tile, 0, 0, 0, 0, 1, 1, 0, 0x80FF40, 0.5f));
        const uint32_t white = 0xFFFFFFFFu;
        const bool opaque = off == 1 && OpaqueDraw_Applies(texture, &white, 1);
        // Makes sure the second pass really turns blending off; otherwise two identical passes
        // would be compared.
        EXPECT_EQ(opaque, off == 1);
        if (opaque)
            OpaqueDraw_Begin();
        ASSERT_TRUE(TexturePageEntry_DrawScaled(&tile, 0, 0, 16, 8, 1, 1, 0, 0xFFFFFF, 1.0f));
        if (opaque)
            OpaqueDraw_End();
        // The last quad is translucent and relies on OpaqueDraw_End having put blending back.
        EXPECT_EQ(GPUState_GetRenderState(RS_ALPHABLENDENABLE), 1);
        ASSERT_TRUE(TexturePageEntry_DrawScaled(&tile, 0, 0, 28, 14, 1, 1, 0, 0x2040FF, 0.25f));
        VertexBuilder_Flush();
        frames[off] = ReadBack(ScreenCopy(), 0, 0, kWidth, kHeight);
    }
    EXPECT_EQ(DifferingPixels(frames[0], frames[1]), 0);
}

}  // namespace
