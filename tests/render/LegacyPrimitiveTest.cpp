// Legacy 3D primitives and shapes: the red bit that tells draw-colour
// vertices from given colours, full primitives sent and continued without
// losing a triangle or its facing, page entries as textures, the shapes'
// step clamps, and texture arguments that name nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../vm/ErrorTestSupport.h"
#include "RenderTestSupport.h"
#include "render/D3DPrim.h"
#include "render/D3DShape.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"

namespace {

// Feeds vertices through the legacy primitive and shape calls, then looks at what lands in the
// vertex builder. Some tests copy the batch that is still open and check positions, colours or
// texture coordinates; others compare the builder's running totals before and after. Full
// primitives leave for the builder while vertices are still being added, so the open batch may
// hold just the tail of what a test drew. The fixture sets the draw state each test relies on and
// forgets the page handles afterwards.
constexpr uint32_t kPrimitiveBlack = 0xFF000000u;

class LegacyPrimitiveTest : public GpuTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the calls after it need its device. Colour and alpha are
        // set to opaque white so that what one test leaves behind cannot reach the next.
        GpuTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        Graphics_SetLighting(false);
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), kClear);
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
    }
    void TearDown() override
    {
        VertexBuilder_NewFrame();
        // Page handles are registered for entries that live on a test's stack, so they are dropped
        // before another test can meet a stale one.
        TextureHandle_ForgetAllPages();
        GpuTest::TearDown();
    }
    // Returns a copy of the builder's open batch, empty if there is none, so a test can go on
    // drawing or flushing without disturbing what it holds.
    static std::vector<Vertex36> Open()
    {
        int count = 0;
        const Vertex36* v = static_cast<const Vertex36*>(VertexBuilder_OpenVertices(&count));
        return v != nullptr ? std::vector<Vertex36>(v, v + count) : std::vector<Vertex36>{};
    }
    // A running total, so tests take the difference between two readings.
    static uint64_t Vertices() { return VertexBuilder_GetStats().vertices; }
};

TEST_F(LegacyPrimitiveTest, LowestRedBitTellsDrawColourFromGivenColour)
{
    Draw_SetColour(0x0000FF);
    D3DPrim_Begin(1, -1);
    D3DPrim_Vertex(0, 0, 0);
    D3DPrim_VertexColour(0, 0, 0, 0x0000FE, 0.5f);
    D3DPrim_VertexNormalTextureColour(0, 0, 0, 0, 0, 1, 0, 0, 0x00FF00, 2.0f);
    D3DPrim_End();
    const std::vector<Vertex36> v = Open();
    ASSERT_EQ(v.size(), 3u);
    // Red is the low byte. A draw colour has its lowest bit cleared, 255 to 254, and a given
    // colour has it set, 254 to 255 and 0 to 1, so the bit alone tells the two apart at the cost
    // of one step of red.
    EXPECT_EQ(v[0].colour, 0xFF0000FEu) << "draw colour red 255 keeps 254";
    // 0.5 * 255 = 127.5 is cut to 127, or 0x7F.
    EXPECT_EQ(v[1].colour, 0x7F0000FFu) << "red 254 given becomes 255, alpha 0.5 a byte";
    EXPECT_EQ(v[2].colour, 0xFF00FF01u) << "alpha clamped";
}

TEST_F(LegacyPrimitiveTest, TriangleListOfAThousandIsSentAsWholeTrianglesAndOnePending)
{
    D3DPrim_Begin(4, -1);
    for (int i = 0; i < 1000; ++i)
        D3DPrim_Vertex(static_cast<float>(i), 0, 0);
    // 1000 is not a multiple of 3: 333 whole triangles take 999 vertices, and the last vertex must
    // wait, or the triangle it begins would be split.
    EXPECT_EQ(Open().size(), 999u) << "the full part went to the batch";
    D3DPrim_End();
    const std::vector<Vertex36> v = Open();
    ASSERT_EQ(v.size(), 1000u) << "the pending vertex joins the same list batch";
    EXPECT_FLOAT_EQ(v[999].x, 999.0f);
}

TEST_F(LegacyPrimitiveTest, LongStripIsSentInPartsThatKeepEveryTriangleAndItsFacing)
{
    // 2500 vertices: parts of 1000, then 2 kept + 998, then 2 kept + 502.
    // Each part starts with the last edge of the one before, in its order,
    // so the first triangle of a part is the next triangle of the strip and
    // faces the way it did (parts hold an even count).
    const uint64_t draws = VertexBuilder_GetStats().draws;
    const uint64_t vertices = Vertices();
    D3DPrim_Begin(5, -1);
    for (int i = 0; i < 2500; ++i)
        D3DPrim_Vertex(static_cast<float>(i), static_cast<float>(i % 2), 0);
    D3DPrim_End();
    const std::vector<Vertex36> last = Open();
    // The last part holds vertices 1996 and 1997 again, then 1998 to 2499.
    ASSERT_EQ(last.size(), 504u);
    EXPECT_FLOAT_EQ(last[0].x, 1996.0f);
    EXPECT_FLOAT_EQ(last[1].x, 1997.0f);
    EXPECT_FLOAT_EQ(last[2].x, 1998.0f);
    // The last part is still open and would be missing from the draw count without this flush.
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_GetStats().draws - draws, 3u);
    // Two joins repeat two vertices each: 2500 + 4 = 2504. The parts give 998 + 998 + 502 = 2498
    // triangles, as many as an unbroken strip of 2500.
    EXPECT_EQ(Vertices() - vertices, 2504u);
}

TEST_F(LegacyPrimitiveTest, FanAndLineStripContinueFromTheirKeptVertices)
{
    D3DPrim_Begin(6, -1);
    for (int i = 0; i < 1001; ++i)
        D3DPrim_Vertex(static_cast<float>(i), 0, 0);
    D3DPrim_End();
    std::vector<Vertex36> v = Open();
    // A fan's triangles share its first vertex, so a new part must repeat vertex 0 as well as the
    // last rim point. A line strip, below, needs its last point alone.
    ASSERT_EQ(v.size(), 3u) << "centre, last rim point, the new one";
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[1].x, 999.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1000.0f);
    D3DPrim_Begin(3, -1);
    for (int i = 0; i < 1001; ++i)
        D3DPrim_Vertex(static_cast<float>(i), 0, 0);
    D3DPrim_End();
    v = Open();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].x, 999.0f);
}

TEST_F(LegacyPrimitiveTest, PageEntryAsTextureMapsTheUnitSquareOntoItsArea)
{
    std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
    const int page = Texture_CreateFromPixels(64, 32, pixels.data(), 64 * 32 * 4);
    TexturePageEntry entry = {16, 8, 20, 10, 0, 0, 20, 10, 20, 10, static_cast<int16_t>(page)};
    D3DPrim_Begin(4, TextureHandle_ForPage(&entry));
    D3DPrim_VertexTexture(0, 0, 0, 0, 0);
    D3DPrim_VertexTexture(0, 0, 0, 1, 1);
    D3DPrim_VertexTexture(0, 0, 0, 0.5f, 0);
    D3DPrim_End();
    const std::vector<Vertex36> v = Open();
    ASSERT_EQ(v.size(), 3u);
    // The entry's area starts at (16, 8) and is 20 by 10 on a 64 by 32 page, so u = 1 maps to (16
    // + 20) / 64 and u = 0.5 to (16 + 10) / 64.
    EXPECT_FLOAT_EQ(v[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 8.0f / 32);
    EXPECT_FLOAT_EQ(v[1].u, 36.0f / 64);
    EXPECT_FLOAT_EQ(v[1].v, 18.0f / 32);
    EXPECT_FLOAT_EQ(v[2].u, 26.0f / 64);
    // The open vertices were drawn with this page, so the builder starts afresh before the page is
    // freed.
    VertexBuilder_NewFrame();
    Texture_Free(page);
}

TEST_F(LegacyPrimitiveTest, TextureThatNamesNothingIsAnErrorAndDrawsUntextured)
{
    ErrorGuard errors;
    TexturePageEntry entry = {};
    // A number that is no texture, the bare address of an entry that was not turned into a handle,
    // and a tagged handle that was not given out.
    const int64_t values[] = {12345, reinterpret_cast<intptr_t>(&entry), TEXTURE_HANDLE_PAGE_TAG + 99};
    for (int64_t value : values) {
        D3DPrim_Begin(1, value);
        D3DPrim_Vertex(1, 2, 3);
        D3DPrim_End();
        int count = 0;
        VertexBuilder_OpenVertices(&count);
        EXPECT_EQ(count, 1) << value;
        VertexBuilder_Flush();
        // Taking the text also clears the error, so each value has to raise its own and the check
        // after the loop sees just the -1 case.
        EXPECT_NE(errors.Take().find("neither a texture nor a texture page entry"), std::string::npos) << value;
    }
    D3DPrim_Begin(1, -1);
    D3DPrim_End();
    EXPECT_FALSE(errors.Occurred()) << "-1 is no texture";
}

TEST_F(LegacyPrimitiveTest, ShapeStepsAreClampedAndEllipsoidsDrawInBands)
{
    const struct {
        const char* name;
        void (*draw)();
        uint64_t vertices;
    } cases[] = {
        {"cylinder, 1000 steps", [] { D3DShape_Cylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, 0, 1000); }, 129 * 2},
        {"cylinder, 0 steps, closed", [] { D3DShape_Cylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, 1, 0); },
         4 * 2 + 2 * (1 + 4)},
        {"cone, closed flag 2 is open", [] { D3DShape_Cone(0, 0, 0, 10, 10, 10, -1, 1, 1, 2, 8); }, 9 * 2},
        {"ellipsoid, 24 steps", [] { D3DShape_Ellipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 24); }, 12 * 25 * 2},
        {"block", [] { D3DShape_Block(0, 0, 0, 10, 10, 10, -1, 1, 1); }, 36},
        {"floor", [] { D3DShape_Floor(0, 0, 0, 10, 10, 10, -1, 1, 1); }, 4},
        {"flat wall", [] { D3DShape_Wall(5, 5, 0, 5, 5, 10, -1, 1, 1); }, 0},
    };
    for (const auto& c : cases) {
        const uint64_t before = Vertices();
        c.draw();
        EXPECT_EQ(Vertices() - before, c.vertices) << c.name;
    }
    EXPECT_FALSE(Graphics_GetTextureRepeat()) << "the repeat flag comes back";
}

}  // namespace
