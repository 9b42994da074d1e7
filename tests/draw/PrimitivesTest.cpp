// Shapes read back from the screen copy on Mesa: the exact pixels a filled
// and an outlined rectangle cover, health bar colours, round rectangles and
// circles within their boxes, the user primitive's vertex limit, and a large
// opaque rectangle drawn on its own among blended shapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../render/RenderTestSupport.h"
#include "render/Colour.h"
#include "draw/DrawPrimitives.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsState.h"
#include "render/VertexBuilder.h"
#include "vm/ErrorTestSupport.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace primitives_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class PrimitivesTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), kClear);
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        Draw_StoreDepth(0.0f);
        Draw_ResetCirclePrecision();
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        GpuTest::TearDown();
    }
    // The screen copy as rows of '#' (the colour) and '.' (black) over a
    // rectangle, after drawing what is queued.
    static std::vector<std::string> Picture(int x, int y, int width, int height, uint32_t colour = kWhite)
    {
        VertexBuilder_Flush();
        const std::vector<uint32_t> pixels = ReadBack(ScreenCopy(), x, y, width, height);
        std::vector<std::string> rows;
        for (int row = 0; row < height; ++row) {
            std::string line;
            for (int column = 0; column < width; ++column) {
                const uint32_t p = pixels[static_cast<size_t>(row) * width + column];
                line += p == colour ? '#' : p == kBlack ? '.' : '?';
            }
            rows.push_back(line);
        }
        return rows;
    }
};

TEST_F(PrimitivesTest, FilledRectangleCoversItsCornersInclusive)
{
    Draw_Rectangle(20, 20, 10, 10, false);  // given the wrong way round
    const std::vector<std::string> picture = Picture(8, 8, 15, 15);
    for (int row = 0; row < 15; ++row) {
        const int y = 8 + row;
        std::string expected;
        for (int x = 8; x < 23; ++x)
            expected += x >= 10 && x <= 20 && y >= 10 && y <= 20 ? '#' : '.';
        EXPECT_EQ(picture[row], expected) << "row " << y;
    }
}

TEST_F(PrimitivesTest, OutlinedRectangleTracesTheBorderOfTheFilledOne)
{
    // Its vertices run through the offset corners (11, 11) and (21, 21);
    // with pixel centres at the half, those lines light the border pixels
    // of the filled rectangle (10 to 20), each once, nothing inside.
    Draw_Rectangle(10, 10, 20, 20, true);
    int count = 0;
    const Vertex24* v = static_cast<const Vertex24*>(VertexBuilder_OpenVertices(&count));
    ASSERT_EQ(count, 4) << "the corner points are the open batch";
    const float corners[4][2] = {{11, 11}, {21, 11}, {21, 21}, {11, 21}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]);
        EXPECT_EQ(v[i].y, corners[i][1]);
    }
    const std::vector<std::string> picture = Picture(8, 8, 15, 15);
    for (int row = 0; row < 15; ++row) {
        const int y = 8 + row;
        std::string expected;
        for (int x = 8; x < 23; ++x) {
            const bool side = (x == 10 || x == 20) && y >= 10 && y <= 20;
            const bool topOrBottom = (y == 10 || y == 20) && x >= 10 && x <= 20;
            expected += side || topOrBottom ? '#' : '.';
        }
        EXPECT_EQ(picture[row], expected) << "row " << y;
    }
}

TEST_F(PrimitivesTest, HealthBarTakesItsColourBetweenTheMiddleAndTheEnds)
{
    struct Case {
        float amount;
        int32_t direction;
        uint32_t colour;
        int x0, x1, y0, y1;  // the bar's pixels, inclusive
    };
    const uint32_t red = 0x0000FF;
    const uint32_t green = 0x00FF00;
    const uint32_t mid = Colour_Merge(red, green, 0.5);
    ASSERT_EQ(mid, 0x008080u);
    const Case cases[] = {
        // 75 lies halfway between the middle colour and green. A bar of
        // 0..39 covers pixels 0..39 (its whole far edge moves out by 0.01);
        // at 75 it ends at 29.25 + 1.
        {75, 0, 0xFF00C040u, 0, 29, 0, 9},
        {25, 0, 0xFF0040C0u, 0, 10, 0, 9},
        {50, 1, 0xFF008080u, 19, 39, 0, 9},
        {100, 3, 0xFF00FF00u, 0, 39, 0, 9},
    };
    for (const Case& c : cases) {
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), kClear);
        Draw_Healthbar(0, 0, 39, 9, c.amount, 0, red, mid, green, c.direction, false, false);
        const std::vector<std::string> picture = Picture(0, 0, 42, 12, c.colour);
        for (int y = 0; y < 12; ++y) {
            std::string expected;
            for (int x = 0; x < 42; ++x)
                expected += x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1 ? '#' : '.';
            EXPECT_EQ(picture[y], expected) << "amount " << c.amount << " row " << y;
        }
    }
}

TEST_F(PrimitivesTest, AHealthBarAtZeroDrawsOnlyItsBack)
{
    Draw_Healthbar(0, 0, 19, 9, -5, 0x0000FF, 0, 0, 0, 0, true, false);
    const std::vector<std::string> picture = Picture(0, 0, 22, 12, 0xFF0000FFu);
    EXPECT_EQ(picture[5], "####################..") << "the back covers its far edge";
    EXPECT_EQ(picture[11], "......................");
}

TEST_F(PrimitivesTest, FilledCircleStaysInsideItsBoxAndFillsItsMiddle)
{
    Draw_SetCirclePrecision(64);
    Draw_Circle(20, 20, 8, false);
    const std::vector<std::string> picture = Picture(0, 0, 42, 42);
    int covered = 0;
    for (int y = 0; y < 42; ++y) {
        for (int x = 0; x < 42; ++x) {
            if (picture[y][x] != '#')
                continue;
            ++covered;
            // The offset moves the centre to (21, 21).
            EXPECT_LE((x + 0.5 - 21) * (x + 0.5 - 21) + (y + 0.5 - 21) * (y + 0.5 - 21), 8.0 * 8.0) << x << "," << y;
        }
    }
    EXPECT_EQ(picture[21][21], '#');
    // 208 pixel centres lie inside the circle; the 64-gon inside it misses
    // at most a few near its rim.
    EXPECT_GT(covered, 195);
}

TEST_F(PrimitivesTest, ZeroLengthLinesAndArrowsDrawNothing)
{
    const VertexBuilderStats before = VertexBuilder_GetStats();
    Draw_LineWidth(5, 5, 5, 5, 4);
    Draw_Arrow(7, 7, 7, 7, 3);
    EXPECT_EQ(VertexBuilder_GetStats().requests, before.requests);
}

TEST_F(PrimitivesTest, UserPrimitiveKeepsAtMost1001VerticesAndDrawsWholePrimitives)
{
    struct Case {
        int32_t kind;
        int added;
        int queued;
    };
    const Case cases[] = {
        {PR_TRIANGLELIST, 1200, 999},                                                  // 1001 held, 333 whole triangles
        {PR_LINELIST, 5, 4},          {PR_POINTLIST, 1, 1}, {PR_TRIANGLESTRIP, 2, 0},  // no whole triangle
        {PR_LINESTRIP, 1, 0},         {9, 30, 0},                                      // no such kind
    };
    for (const Case& c : cases) {
        VertexBuilder_NewFrame();
        Draw_PrimitiveBegin(c.kind, -1);
        for (int i = 0; i < c.added; ++i)
            Draw_Vertex(static_cast<float>(i % 40), static_cast<float>(i % 30));
        Draw_PrimitiveEnd();
        int count = 0;
        VertexBuilder_OpenVertices(&count);
        EXPECT_EQ(count, c.queued) << "kind " << c.kind << " with " << c.added;
    }
}

TEST_F(PrimitivesTest, EndingAUserPrimitiveTwiceDrawsItTwice)
{
    Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
    Draw_VertexColour(0, 0, 0x0000FF, 1.0f);
    Draw_VertexColour(10, 0, 0x0000FF, 1.0f);
    Draw_VertexColour(0, 10, 0x0000FF, 0.5f);
    const VertexBuilderStats before = VertexBuilder_GetStats();
    Draw_PrimitiveEnd();
    Draw_PrimitiveEnd();
    EXPECT_EQ(VertexBuilder_GetStats().requests, before.requests + 2);
    int count = 0;
    const Vertex24* v = static_cast<const Vertex24*>(VertexBuilder_OpenVertices(&count));
    ASSERT_GE(count, 3);
    v += count - 3;
    EXPECT_EQ(v[0].x, 0.0f) << "no offset on user vertices";
    EXPECT_EQ(v[1].x, 10.0f);
    EXPECT_EQ(v[2].colour, 0x7F0000FFu);
}

TEST_F(PrimitivesTest, AForgedTextureHandleIsAnErrorNotAnAddress)
{
    ErrorGuard errors;
    Draw_PrimitiveBegin(PR_TRIANGLELIST, 123456789);
    EXPECT_NE(errors.Take().find("Illegal texture supplied."), std::string::npos);
    Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(PrimitivesTest, ClearsTakeTheirAlphaFromTheColourOrTheAlphaGiven)
{
    struct Case {
        uint32_t colour;
        float alpha;  // < 0: Draw_Clear with the colour as it is
        uint32_t pixel;
    };
    const Case cases[] = {
        // What draw_clear passes: the 24-bit colour with alpha 255.
        {0xFF0000FFu, -1.0f, 0xFF0000FFu},
        {0x00FF00u, 0.5f, 0x7F00FF00u},
        {0x00FF00u, 1.0f, 0xFF00FF00u},
        {0xAAFF0000u, 0.0f, 0x00FF0000u},
    };
    for (const Case& c : cases) {
        Draw_Rectangle(0, 0, 5, 5, false);  // queued before the clear: drawn first
        if (c.alpha < 0.0f)
            Draw_Clear(c.colour);
        else
            Draw_ClearAlpha(c.colour, c.alpha);
        VertexBuilder_Flush();
        EXPECT_EQ(PixelAt(ScreenCopy(), 2, 2), c.pixel) << std::hex << c.colour;
        EXPECT_EQ(PixelAt(ScreenCopy(), 40, 30), c.pixel) << std::hex << c.colour;
    }
}

// A large opaque rectangle goes alone with blending off; a translucent
// rectangle queued before it still blends under it, one after it blends
// over it, and blending is on again for what follows.
TEST_F(PrimitivesTest, ALargeOpaqueRectangleAmongTranslucentOnesKeepsTheirBlending)
{
    Graphics_SetBlendMode(0);
    Draw_SetAlpha(0.5f);
    Draw_Rectangle(0, 0, 9, 9, false);
    Draw_SetColour(0x0000FF);
    Draw_SetAlpha(1.0f);
    const uint64_t draws = VertexBuilder_GetStats().draws;
    Draw_Rectangle(5, -10, 100, 100, false);
    EXPECT_EQ(VertexBuilder_GetStats().draws - draws, 2u) << "the batch before and the rectangle, each drawn";
    EXPECT_EQ(GPUState_GetRenderState(RS_ALPHABLENDENABLE), 1);
    Draw_SetColour(0xFF0000);
    Draw_SetAlpha(0.5f);
    Draw_Rectangle(30, 30, 39, 39, false);
    VertexBuilder_Flush();
    // Alpha blends as colour does: 0.5 x 0.5 + 1 x 0.5 over opaque black.
    const struct {
        int x, y;
        uint32_t pixel;
    } kPixels[] = {
        {2, 2, 0xBF808080u},    // half white over black
        {7, 7, 0xFF0000FFu},    // the opaque red over it
        {50, 20, 0xFF0000FFu},  // red
        {35, 35, 0xBF800080u},  // half blue over the red
    };
    for (const auto& p : kPixels) {
        // Each channel within one step of the sum: half of 255 rounds
        // either way.
        const uint32_t got = PixelAt(ScreenCopy(), p.x, p.y);
        for (int shift = 0; shift < 32; shift += 8) {
            const int have = static_cast<int>(got >> shift & 0xFF);
            const int want = static_cast<int>(p.pixel >> shift & 0xFF);
            EXPECT_LE(std::abs(have - want), 1) << p.x << "," << p.y << std::hex << " " << got;
        }
    }
    // A small opaque rectangle keeps to the batch.
    Draw_SetAlpha(1.0f);
    Draw_Rectangle(0, 0, 3, 3, false);
    const uint64_t batched = VertexBuilder_GetStats().draws;
    Draw_Rectangle(10, 10, 20, 20, false);
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_GetStats().draws - batched, 1u);
}

}  // namespace

}  // namespace primitives_test
