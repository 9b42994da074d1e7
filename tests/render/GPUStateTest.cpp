// The render-state cache and the state objects: what reaches GL and when,
// the state stack, the engine-to-device value tables, fog, the visible
// region and the back-buffer size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RenderTestSupport.h"
#include "render/D3DStateManager.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/RenderTarget.h"

namespace {

// Each test works in three steps: change a state through the GPUState or Graphics calls, flush,
// then look at the cached value, the description in D3DStateManager::Block(), the dirty mask or
// the running count of GL calls. Tests that count GL calls read the counter just after a flush, so
// work left over from set-up isn't charged to the change under test.
class GPUStateTest : public GpuTest {
protected:
    // Everything pending sent, as a flush of the vertex batch does.
    static void FlushAll()
    {
        // The order matters: the first call hands the cached states on to D3DStateManager, and the
        // second sends what it now holds to the device. The other way round, a change just made
        // would still be waiting after the flush.
        GPUState_Flush();
        D3DStateManager::Flush(false);
    }
};

struct StateChange {
    const char* name;
    int index;
    // Must differ from the value in force when the test starts, or keeping the change would send
    // nothing and the check for added GL calls would fail.
    int32_t other;
};

TEST_F(GPUStateTest, StatesSetAndRevertedBeforeAFlushSendNothingToGL)
{
    const StateChange changes[] = {
        {"blending", RS_ALPHABLENDENABLE, 0},
        {"source factor", RS_SRCBLEND, 2},
        {"depth test", RS_ZTESTENABLE, 1},
        {"cull mode", RS_CULLMODE, 2},
        {"colour write mask", RS_COLORWRITEENABLE, 3},
        {"fill mode", RS_FILLMODE, 2},
    };
    FlushAll();
    for (const StateChange& change : changes) {
        SCOPED_TRACE(change.name);
        const int32_t applied = GPUState_GetRenderState(change.index);
        const uint64_t before = HostGpu_GLCallCount();
        // Each pass ends on the value last applied, so the cache has to compare with that value.
        // If it merely noted that a write took place, it would be dirty after the first pass.
        for (int i = 0; i < 1000; ++i) {
            GPUState_SetRenderState(change.index, change.other);
            GPUState_SetRenderState(change.index, applied);
        }
        EXPECT_FALSE(GPUState_IsDirty());
        FlushAll();
        EXPECT_EQ(HostGpu_GLCallCount(), before);

        // The same change kept does reach GL, once.
        GPUState_SetRenderState(change.index, change.other);
        FlushAll();
        EXPECT_GT(HostGpu_GLCallCount(), before);
        // Put back and flushed, so the next entry starts with nothing pending and its count covers
        // its own state alone.
        GPUState_SetRenderState(change.index, applied);
        FlushAll();
    }
}

TEST_F(GPUStateTest, AnEqualStateObjectBoundAgainCostsNoGLCall)
{
    FlushAll();
    // Flipping a value the device ignores (shading) rebuilds nothing.
    const uint64_t before = HostGpu_GLCallCount();
    GPUState_SetRenderState(RS_SHADEMODE, 1);
    FlushAll();
    EXPECT_EQ(HostGpu_GLCallCount(), before);
    // A blend state rebuilt with the description it had binds without GL.
    D3DStateManager::MarkDirty(D3DDIRTY_BLEND | D3DDIRTY_DEPTH | D3DDIRTY_RASTER);
    FlushAll();
    EXPECT_EQ(HostGpu_GLCallCount(), before);
}

TEST_F(GPUStateTest, ConstantsWrittenAgainWithTheSameBytesCostNoGLCallAndChangedOnesReachGL)
{
    // Sends whatever constants are still pending, so that the count below starts from buffers the
    // device already has.
    D3DStateManager::Flush(true);
    const uint64_t before = HostGpu_GLCallCount();
    // A forced re-send of every constant buffer, as a step or a restored
    // state block makes.
    D3DStateManager::MarkDirty(D3DDIRTY_CONSTANTS);
    D3DStateManager::Flush(true);
    // The buffers were marked dirty, yet no call was made: the flush must compare the bytes
    // themselves, as the dirty bits alone would have sent them again.
    EXPECT_EQ(HostGpu_GLCallCount(), before);
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    Matrix moved = world;
    // Element 12 is the x translation, so this changes the bytes of the world matrix and the
    // upload can't be skipped.
    moved.m[12] += 5.0f;
    Graphics_SetMatrix(MATRIX_WORLD, moved);
    D3DStateManager::Flush(true);
    EXPECT_GT(HostGpu_GLCallCount(), before);
    Graphics_SetMatrix(MATRIX_WORLD, world);
    D3DStateManager::Flush(true);
}

TEST_F(GPUStateTest, PushThenPopRestoresTheStatesAndMarksOnlyTheChangedOnes)
{
    FlushAll();
    const int32_t address = GPUState_GetSamplerState(3, SS_ADDRESSU);
    ASSERT_TRUE(GPUState_Push());
    GPUState_SetRenderState(RS_SRCBLEND, 2);
    GPUState_SetRenderState(RS_FOGENABLE, 1);
    // Picks a value unlike the saved one whatever that was: 0 becomes 1, and anything else becomes
    // 0.
    GPUState_SetSamplerState(3, SS_ADDRESSU, address != 0 ? 0 : 1);
    // Makes the changed values the applied ones. Without this flush the pop would only return to
    // what was last applied, and there would be nothing to mark dirty.
    FlushAll();
    EXPECT_EQ(GPUState_GetStackDepth(), 1);
    ASSERT_TRUE(GPUState_Pop());
    EXPECT_EQ(GPUState_GetStackDepth(), 0);
    EXPECT_EQ(GPUState_GetRenderState(RS_SRCBLEND), 5);
    EXPECT_EQ(GPUState_GetRenderState(RS_FOGENABLE), 0);
    EXPECT_EQ(GPUState_GetSamplerState(3, SS_ADDRESSU), address);
    EXPECT_TRUE(GPUState_IsDirty());
    FlushAll();
    EXPECT_EQ(D3DStateManager::Block().sourceBlend, 5);
    EXPECT_FALSE(D3DStateManager::Block().fogEnable);
}

TEST_F(GPUStateTest, TheStackHoldsThirtyTwoLevels)
{
    ConsoleCapture capture;
    for (int level = 0; level < 32; ++level) {
        // Stamps every level with its own number before it is saved, so a pop shows which level it
        // read.
        GPUState_SetRenderState(RS_ALPHAREF, level);
        ASSERT_TRUE(GPUState_Push());
    }
    GPUState_SetRenderState(RS_ALPHAREF, 99);
    EXPECT_FALSE(GPUState_Push());
    EXPECT_EQ(capture.console.text, "GPU state stack has run out of space\n");
    EXPECT_EQ(GPUState_GetStackDepth(), 32);
    ASSERT_TRUE(GPUState_Pop());
    // The refused push neither stored 99 nor moved the depth: the pop takes the 32nd level, which
    // was saved with 31.
    EXPECT_EQ(GPUState_GetRenderState(RS_ALPHAREF), 31);
    EXPECT_EQ(GPUState_GetStackDepth(), 31);
}

TEST_F(GPUStateTest, PopOnAnEmptyStackIsRefusedAndKeepsTheStates)
{
    // Level 0 still holds what an earlier push left there.
    GPUState_SetRenderState(RS_CULLMODE, 2);
    ASSERT_TRUE(GPUState_Push());
    ASSERT_TRUE(GPUState_Pop());
    // Unlike the 2 left in level 0, so a refused pop that still copied that level would show up as
    // a changed cull mode.
    GPUState_SetRenderState(RS_CULLMODE, 1);
    FlushAll();
    ConsoleCapture capture;
    EXPECT_FALSE(GPUState_Pop());
    EXPECT_EQ(capture.console.text, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(GPUState_GetStackDepth(), 0);
    EXPECT_EQ(GPUState_GetRenderState(RS_CULLMODE), 1);
    EXPECT_FALSE(GPUState_IsDirty());
}

TEST_F(GPUStateTest, SamplerStatesReachTheDeviceOnlyWhereATextureIsBound)
{
    FlushAll();
    // Leaves stage 7 with no texture, which the first half of the test depends on.
    GPUTexture_ResetStages();
    GPUState_SetSamplerState(7, SS_ADDRESSV, 1);
    FlushAll();
    EXPECT_EQ(D3DStateManager::Block().addressV[7], 1) << "the description takes it";
    EXPECT_EQ(D3DStateManager::DirtyMask() & (D3DDIRTY_SAMPLER0 << 7), 0u) << "no texture there: nothing to rebuild";

    const uint32_t white = 0xFFFFFFFFu;
    GPUTexture* texture = GPUTexture_CreateFromRGBA(&white, 1, 1, nullptr);
    GPUTexture_Bind(7, texture);
    // Binding marks the stage's sampler, so the address mode set while the stage was empty is
    // taken up now.
    EXPECT_NE(D3DStateManager::DirtyMask() & (D3DDIRTY_SAMPLER0 << 7), 0u);
    GPUState_SetSamplerState(7, SS_ADDRESSV, 0);
    FlushAll();
    EXPECT_EQ(D3DStateManager::DirtyMask() & D3DDIRTY_SAMPLERS, 0u);
    GPUTexture_Free(texture);
}

TEST_F(GPUStateTest, EngineValuesMapToDeviceValues)
{
    // The alpha column parts from the colour one at 3, 4, 9 and 10. Direct3D numbers those as
    // colour factors, which its alpha blend doesn't accept, so they become the matching alpha
    // factors 5, 6, 7 and 8. Values outside the known set, such as 16 and -1, fall back to 1 for
    // both factors, 8 for the comparison and 1 for the stencil operation.
    const struct {
        int32_t value, colour, alpha, comparison, stencil;
    } table[] = {
        {0, 1, 1, 8, 1},    {1, 1, 1, 1, 1},    {2, 2, 2, 2, 2},  {3, 3, 5, 3, 3},  {4, 4, 6, 4, 4},
        {5, 5, 5, 5, 5},    {6, 6, 6, 6, 6},    {7, 7, 7, 7, 7},  {8, 8, 8, 8, 8},  {9, 9, 7, 8, 1},
        {10, 10, 8, 8, 1},  {11, 11, 11, 8, 1}, {12, 1, 1, 8, 1}, {13, 1, 1, 8, 1}, {14, 14, 14, 8, 1},
        {15, 15, 15, 8, 1}, {16, 1, 1, 8, 1},   {-1, 1, 1, 8, 1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(D3DStateManager::MapBlendFactor(row.value), row.colour);
        EXPECT_EQ(D3DStateManager::MapAlphaBlendFactor(row.value), row.alpha);
        EXPECT_EQ(D3DStateManager::MapComparison(row.value), row.comparison);
        EXPECT_EQ(D3DStateManager::MapStencilOp(row.value), row.stencil);
    }
}

TEST_F(GPUStateTest, BlendModesReachTheScreen)
{
    const struct {
        const char* name;
        int mode;
        // The source alpha is 0x80, or 128/255. Normal blending gives red 255 * 128/255 = 128 and
        // keeps 255 - 128 = 127 of the blue. Adding leaves the blue at 255, and subtracting finds
        // no red in the target to take away.
        int red, blue;  // half-alpha red drawn over opaque blue
    } table[] = {
        {"normal", 0, 128, 127},
        {"add", 1, 128, 255},
        {"subtract", 3, 0, 255},
    };
    ColourPipeline pipeline;
    ASSERT_TRUE(pipeline.Ready());
    GPUTexture* target = GPUTexture_Create(4, 4, 0, GPUTEX_CREATE_TARGET, 6);
    ASSERT_TRUE(RenderTarget_Set(0, target));
    Graphics_SetD3DViewport(0, 0, 4, 4);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const float blue[4] = {0, 0, 1, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, target->d3d->texture, blue);
        Graphics_SetBlendMode(row.mode);
        // One triangle reaching to 3 on both axes covers the whole clip square, so pixel (1, 1) is
        // always inside it. It winds anticlockwise on the screen, so it would vanish if back faces
        // were culled.
        ASSERT_TRUE(pipeline.Draw(4, {{-1, -1, 0x800000FFu}, {3, -1, 0x800000FFu}, {-1, 3, 0x800000FFu}}));
        const uint32_t pixel = PixelAt(target->d3d->texture, 1, 1);
        // One step of tolerance leaves room for rounding in the blend.
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), row.red, 1);
        EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), row.blue, 1);
    }
    // The target is unbound before it is freed, so the device isn't left drawing into a released
    // texture.
    RenderTarget_Set(0, GPUTexture_GetScreenCopy());
    GPUTexture_Free(target);
}

TEST_F(GPUStateTest, FogTakesSixteenBitBoundsAndAnOpaqueColour)
{
    // The bounds are cut to signed 16 bits: 70000 - 65536 = 4464, while -2 fits and stays. The
    // colour's top byte is replaced by 0xFF.
    Graphics_SetFog(true, 0x00123456u, 70000, -2);
    const FogSettings fog = Graphics_GetFog();
    EXPECT_EQ(fog.start, 4464.0f);
    EXPECT_EQ(fog.end, -2.0f);
    EXPECT_EQ(fog.colour, 0xFF123456u);
    EXPECT_EQ(GPUState_GetRenderState(RS_FOGENABLE), 1);
    EXPECT_EQ(GPUState_GetRenderState(RS_FOGVERTEXMODE), 3);
    float start;
    const int32_t bits = GPUState_GetRenderState(RS_FOGSTART);
    // The render state holds the float's bit pattern in an integer, so the bits are copied; a
    // numeric conversion would give an unrelated value.
    memcpy(&start, &bits, 4);
    EXPECT_EQ(start, 4464.0f);
    Graphics_SetFog(false, 0, 0, 0);
    EXPECT_EQ(GPUState_GetRenderState(RS_FOGENABLE), 0);
}

TEST_F(GPUStateTest, VisibleRegionBoundsTheRotatedView)
{
    // The second region spans 10.5 to 110.5 across and is widened to 9 and 111. At 45 degrees a
    // 100 x 100 square has a half diagonal of about 70.71 around its centre at 50, giving -20.71
    // to 120.71, which is expected as -20 to 120.
    const struct {
        float x, y, width, height, angle;
        IntRect expected;
    } table[] = {
        {0, 0, 640, 480, 0, {0, 0, 640, 480}},
        {10.5f, 20.25f, 100, 50, 0, {9, 19, 111, 71}},
        {0, 0, 100, 50, 180, {0, 0, 100, 50}},
        {0, 0, 100, 100, 45, {-20, -20, 120, 120}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.angle);
        Graphics_SetVisibleRegion(row.x, row.y, row.width, row.height, row.angle);
        const IntRect r = Graphics_GetVisibleRegion();
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
}

TEST_F(GPUStateTest, CullRectangleFollowsTheWorldMatrix)
{
    Graphics_SetDefaultProjection(0, 0, 64, 48, 0);
    Matrix shift = Matrix_Identity();
    shift.m[12] = 100.0f;
    shift.m[13] = -10.0f;
    Graphics_SetMatrix(MATRIX_WORLD, shift);
    Graphics_UpdateCullRect();
    const IntRect r = Graphics_GetCullRect();
    // The rectangle is in coordinates from before the world matrix, so the shift is taken off the
    // 64 x 48 region: 0 - 100 = -100 and 64 - 100 = -36 across, 0 + 10 = 10 and 48 + 10 = 58 down.
    EXPECT_EQ(r.left, -100);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, -36);
    EXPECT_EQ(r.bottom, 58);
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
}

TEST_F(GPUStateTest, BackbufferSizeIsClampedAndASameSizeLeavesTheProjection)
{
    Graphics_SetBackbufferSize(1000, 1000);
    int width = 0;
    int height = 0;
    Graphics_GetBackbufferSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    Graphics_SetBackbufferSize(32, 16);
    // A real change of size also resets the viewport and the default projection to the new size.
    EXPECT_EQ(Graphics_GetViewport().width, 32);
    EXPECT_EQ(Graphics_GetDefaultProjection().height, 16.0f);
    // A projection that the back-buffer size would not produce, so a rebuild by the repeated call
    // below would lose the 5.
    Graphics_SetDefaultProjection(5, 5, 10, 10, 0);
    Graphics_SetBackbufferSize(32, 16);
    EXPECT_EQ(Graphics_GetDefaultProjection().x, 5.0f) << "the same size does not touch the projection";
}

TEST_F(GPUStateTest, DefaultProjectionMapsTheRegionOntoClipSpaceWithYDown)
{
    Graphics_3DMode = false;
    Graphics_SetDefaultProjection(0, 0, 64, 48, 0);
    const Matrix wvp = Matrix_Multiply(Graphics_GetMatrix(MATRIX_VIEW), Graphics_GetMatrix(MATRIX_PROJECTION));
    const struct {
        float x, y, clipX, clipY;
    } points[] = {{0, 0, -1, 1}, {64, 48, 1, -1}, {32, 24, 0, 0}};
    for (const auto& p : points) {
        // Points are row vectors, hence view before projection in the product and the translation
        // in elements 12 and 13. The z terms are left out because the points lie at z = 0.
        const float cx = p.x * wvp.m[0] + p.y * wvp.m[4] + wvp.m[12];
        const float cy = p.x * wvp.m[1] + p.y * wvp.m[5] + wvp.m[13];
        const float w = p.x * wvp.m[3] + p.y * wvp.m[7] + wvp.m[15];
        EXPECT_NEAR(cx / w, p.clipX, 1e-5);
        EXPECT_NEAR(cy / w, p.clipY, 1e-5);
    }
    EXPECT_TRUE(Graphics_GetProjectionRecord().orthographic);
}

}  // namespace
