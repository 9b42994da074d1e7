// The built-in shader pairs on screen: directional and point lights with the
// hard range cut-off, fog toward its colour by the view depth, the alpha
// test's discard; and clears of the whole target and of a smaller viewport.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "RenderTestSupport.h"
#include "render/DrawState.h"
#include "render/GraphicsClear.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/VertexBuilder.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

class BuiltinShaderTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        Graphics_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    }
    void TearDown() override
    {
        g_LightTable = {};
        D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
        GpuTest::TearDown();
    }
};

// Channels may differ by one step of rounding between the GPU's arithmetic
// and ours.
void ExpectNear(uint32_t actual, uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>(actual >> shift & 0xFF);
        const int e = static_cast<int>(expected >> shift & 0xFF);
        EXPECT_LE(std::abs(a - e), 1) << std::hex << "actual 0x" << actual << " expected 0x" << expected;
    }
}

// A lit square facing the viewer (normal toward -z) over (x0, y0)-(x1, y1).
void LitSquare(float x0, float y0, float x1, float y1, uint32_t colour)
{
    Vertex36* v = static_cast<Vertex36*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, 36, 4));
    v[0] = {x0, y0, 0, 0, 0, -1, colour, 0, 0};
    v[1] = {x1, y0, 0, 0, 0, -1, colour, 0, 0};
    v[2] = {x0, y1, 0, 0, 0, -1, colour, 0, 0};
    v[3] = {x1, y1, 0, 0, 0, -1, colour, 0, 0};
    VertexBuilder_Flush();
}

TEST_F(BuiltinShaderTest, DirectionalLightScalesTheVertexColourAndAmbientIsAdded)
{
    Graphics_SetLighting(true);
    g_LightTable.lights[0] = {true, 0, {0, 0, 1}, 0, {1.0f, 0.5f, 0.0f, 1.0f}};
    g_LightTable.ambient[2] = 0.25f;
    D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
    LitSquare(0, 0, 32, 32, 0xFFFFFFFFu);
    ExpectNear(PixelAt(ScreenCopy(), 10, 10), 0xFF4080FFu);
    // A light from behind the surface adds nothing.
    g_LightTable.lights[0].posdir[2] = -1;
    D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
    LitSquare(0, 0, 32, 32, 0xFFFFFFFFu);
    ExpectNear(PixelAt(ScreenCopy(), 10, 10), 0xFF400000u);
    // With lighting off the colour passes unchanged.
    Graphics_SetLighting(false);
    LitSquare(0, 0, 32, 32, kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 10, 10), kRed);
}

TEST_F(BuiltinShaderTest, PointLightLightsFullyInsideItsRangeAndNotAtAllOutside)
{
    Graphics_SetLighting(true);
    // A point light in front of the left square's corner, range 30: the
    // left square's vertices lie within it, the right one's beyond it.
    g_LightTable.lights[1] = {true, 1, {0, 0, -10}, 30, {0.0f, 1.0f, 0.0f, 1.0f}};
    D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
    LitSquare(0, 0, 8, 8, 0xFFFFFFFFu);
    LitSquare(40, 40, 56, 46, 0xFFFFFFFFu);
    const uint32_t near = PixelAt(ScreenCopy(), 4, 4);
    EXPECT_GT(near >> 8 & 0xFF, 0x80u) << "lit through the range";
    EXPECT_EQ(near & 0xFF, 0u);
    EXPECT_EQ(PixelAt(ScreenCopy(), 48, 43), kBlack) << "beyond the range nothing, however close";
}

TEST_F(BuiltinShaderTest, FogBlendsTheColourButNotTheAlphaByViewDepth)
{
    // The 2D view looks from z = -16000, so z 0 lies 16000 deep: halfway
    // between a start of 15000 and an end of 17000.
    Graphics_SetFog(true, 0x00FF00, 15000, 17000);
    Vertex16* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, 16, 4));
    v[0] = {0, 0, 0, 0x800000FFu};
    v[1] = {32, 0, 0, 0x800000FFu};
    v[2] = {0, 32, 0, 0x800000FFu};
    v[3] = {32, 32, 0, 0x800000FFu};
    VertexBuilder_Flush();
    ExpectNear(PixelAt(ScreenCopy(), 10, 10), 0x80008080u);
    Graphics_SetFog(false, 0, 0, 0);
}

TEST_F(BuiltinShaderTest, AlphaTestDiscardsPixelsNotAboveTheReference)
{
    Graphics_SetAlphaTestEnable(true);
    Graphics_SetAlphaTestRef(128);
    const struct {
        uint32_t alpha;
        bool drawn;
    } cases[] = {{127, false}, {128, false}, {129, true}, {255, true}};
    for (const auto& c : cases) {
        Graphics_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
        const uint32_t colour = c.alpha << 24 | 0x00FF00u;
        Vertex16* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, 16, 4));
        v[0] = {0, 0, 0, colour};
        v[1] = {16, 0, 0, colour};
        v[2] = {0, 16, 0, colour};
        v[3] = {16, 16, 0, colour};
        VertexBuilder_Flush();
        EXPECT_EQ(PixelAt(ScreenCopy(), 8, 8) & 0xFFFFFF, c.drawn ? 0x00FF00u : 0u) << "alpha " << c.alpha;
    }
    Graphics_SetAlphaTestEnable(false);
}

TEST_F(BuiltinShaderTest, ClearOfTheWholeTargetAndOfAViewportGiveTheSameColour)
{
    Graphics_SetD3DViewport(0, 0, kWidth, kHeight);
    Graphics_Clear(kRed, 1.0f, 0, 7);
    EXPECT_EQ(PixelAt(ScreenCopy(), 0, 0), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), kWidth - 1, kHeight - 1), kRed);
    // A viewport of part of the target: only it changes.
    Graphics_SetD3DViewport(16, 8, 20, 10);
    Graphics_Clear(kGreen, 1.0f, 0, 7);
    Graphics_SetD3DViewport(0, 0, kWidth, kHeight);
    EXPECT_EQ(PixelAt(ScreenCopy(), 16, 8), kGreen);
    EXPECT_EQ(PixelAt(ScreenCopy(), 35, 17), kGreen);
    EXPECT_EQ(PixelAt(ScreenCopy(), 15, 8), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 36, 17), kRed);
    EXPECT_EQ(PixelAt(ScreenCopy(), 16, 18), kRed);
    // The quad changed no state the game set: blending is still as it was.
    EXPECT_EQ(D3DStateManager::Block().blendEnable, false);
    EXPECT_EQ(D3DStateManager::Block().writeMask, 15);
    // Flags without colour or depth do nothing.
    Graphics_Clear(kGreen, 1.0f, 0, 4);
    EXPECT_EQ(PixelAt(ScreenCopy(), 0, 0), kRed);
}

}  // namespace
