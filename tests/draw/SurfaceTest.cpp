// Surfaces on Mesa: the target stack's limits with their messages and its
// balance after a refused set, drawing into a surface and back, and the
// application surface's copy letterboxed onto the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/RenderTestSupport.h"
#include "draw/RenderFrame.h"
#include "draw/GuiSettings.h"
#include "draw/DrawPrimitives.h"
#include "draw/Surface.h"
#include "render/DrawState.h"
#include "render/GPUTexturePixels.h"
#include "render/RenderServices.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"
#include "render/VertexBuilder.h"
#include "vm/ErrorTestSupport.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace surface_test {

namespace {

// Checks surfaces by their effects: what the calls return and report, how deep the target stack
// is, and which pixels come back. A typical test creates a surface, makes it the target, draws,
// resets the target and reads the texels or the screen. The fixture gives the tests a started,
// black frame, and afterwards pops leftover targets before it frees the surfaces. Some tests skip
// drawing and move texels straight through the GPUTexture calls, which gives exact values to
// compare. Tests that change g_AppSurface or g_GUISettings put the defaults back, since these
// globals outlive a test.
constexpr uint32_t kBlack = 0xFF000000u;
// Pixels hold alpha in the top byte and red in the lowest, so opaque red is 0xFF0000FF.
constexpr uint32_t kRed = 0xFF0000FFu;

// Tests need not free their surfaces or undo their targets when a fatal assert stops them, since
// TearDown does both.
class SurfaceTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        // Connects the renderer's services to the surface code, which the fixture has to do
        // itself.
        g_RenderServices.freeAllSurfaces = Surface_FreeAll;
        ASSERT_TRUE(Start_Frame());
        Draw_Clear(kBlack);
        // White at full alpha leaves drawn colours untinted; the GUI test relies on it for its
        // 0xFFFFFFFF pixels.
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        // An earlier test's room may have left its last layer's depth.
        Draw_StoreDepth(0.0f);
    }
    void TearDown() override
    {
        // Stops at depth 0, because one reset more would itself report an unbalanced stack.
        while (Surface_GetStackDepth() > 0)
            Surface_ResetTarget();
        Surface_FreeAll();
        VertexBuilder_NewFrame();
        GpuTest::TearDown();
    }
    ErrorGuard errors;
};

// Plain arithmetic on sizes, so it runs without the GPU fixture.
TEST(AppSurfacePlacementTest, KeepingTheAspectLetterboxesTheSurface)
{
    struct Case {
        int sw, sh, w, h;
        bool keep;
        float left, top, width, height;
    };
    // With the aspect kept, the smaller of the two scales wins and the rest is split evenly. For
    // 640 x 480 on 1280 x 720 the scales are 2 and 1.5, so the copy is 960 x 720 and starts at
    // (1280 - 960) / 2 = 160. A width of 0 allows no scale, and the whole area is used.
    const Case cases[] = {
        {640, 480, 1280, 720, true, 160, 0, 960, 720},  // bars left and right
        {640, 480, 1280, 720, false, 0, 0, 1280, 720},  // stretched
        {640, 360, 640, 480, true, 0, 60, 640, 360},    // bars above and below
        {320, 240, 640, 480, true, 0, 0, 640, 480},     // same aspect
        {0, 240, 640, 480, true, 0, 0, 640, 480},       // no surface size: all of it
    };
    for (const Case& c : cases) {
        const AppSurfacePlacement p = Render_AppSurfacePlacement(c.sw, c.sh, c.w, c.h, c.keep);
        EXPECT_FLOAT_EQ(p.left, c.left) << c.sw << "x" << c.sh << " on " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(p.top, c.top) << c.sw << "x" << c.sh << " on " << c.w << "x" << c.h;
        // The placement holds edges while the table holds sizes, hence the subtraction.
        EXPECT_FLOAT_EQ(p.right - p.left, c.width) << c.sw << "x" << c.sh << " on " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(p.bottom - p.top, c.height) << c.sw << "x" << c.sh << " on " << c.w << "x" << c.h;
    }
}

TEST_F(SurfaceTest, TheSeventeenthNestedSetIsTakenAndTheEighteenthReported)
{
    const int32_t id = Surface_Create(16, 16, -1);
    ASSERT_GE(id, 0);
    // Setting the same surface again and again fills the surface stack without using up the
    // renderer's own levels, which the next test exhausts.
    for (int n = 1; n <= SURFACE_STACK_SIZE; ++n)
        ASSERT_TRUE(Surface_SetTarget(0, id)) << "set " << n;
    // A literal on purpose: a changed SURFACE_STACK_SIZE would still pass the loops but fail here.
    EXPECT_EQ(Surface_GetStackDepth(), 17);
    EXPECT_FALSE(Surface_SetTarget(0, id));
    EXPECT_NE(errors.Take().find(
                  "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target()."),
              std::string::npos);
    // The refused set must not count, or the resets below would end one short of the bottom.
    EXPECT_EQ(Surface_GetStackDepth(), 17);
    for (int n = 1; n <= SURFACE_STACK_SIZE; ++n)
        ASSERT_TRUE(Surface_ResetTarget()) << "reset " << n;
    // -1 means that no surface is the target.
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_FALSE(errors.Occurred());
}

TEST_F(SurfaceTest, ASetTheRendererRefusesLeavesTheStackBalanced)
{
    // Each different surface takes a level of the renderer's target stack,
    // which runs out before the surface stack does.
    std::vector<int32_t> ids;
    int accepted = 0;
    for (int n = 0; n < 10; ++n) {
        // The id is stored before the set is tried, so ids ends up one longer than accepted, with
        // the refused surface last.
        ids.push_back(Surface_Create(8, 8, -1));
        if (!Surface_SetTarget(0, ids.back()))
            break;
        ++accepted;
    }
    ASSERT_LT(accepted, 10) << "the renderer's levels never ran out";
    // This message starts with a small "s", unlike the one for the full surface stack, so the
    // case-sensitive search tells which of the two limits was hit.
    EXPECT_NE(errors.Take().find(
                  "surface stack is full - ensure surface_reset_target() is called for each surface_set_target()."),
              std::string::npos);
    EXPECT_EQ(Surface_GetStackDepth(), accepted) << "the refused set left no entry";
    // The last accepted surface is still the target, not the one whose set failed.
    EXPECT_EQ(Surface_GetTarget(), ids[accepted - 1]);
    // One reset per accepted set empties the stack; one more is unbalanced.
    for (int n = 0; n < accepted; ++n)
        ASSERT_TRUE(Surface_ResetTarget()) << "reset " << n;
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_FALSE(errors.Occurred());
    EXPECT_FALSE(Surface_ResetTarget());
    EXPECT_NE(errors.Take().find("Unbalanced surface stack. you are trying to pop a surface that has not been set."),
              std::string::npos);
}

TEST_F(SurfaceTest, ANewTargetForAnExistingSurfaceFreesTheOldOne)
{
    const int32_t id = Surface_Create(8, 8, -1);
    ASSERT_GE(id, 0);
    // Counted once the surface has its texture, so replacing that texture should leave the number
    // unchanged.
    const int32_t before = Texture_Count();
    // -1 as the last argument asks for a new surface, an existing id gives that surface a new size
    // under the same id. Three rounds make a leaked texture per call add up.
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(Surface_Create(16, 4, id), id);
    EXPECT_EQ(Texture_Count(), before) << "no texture left behind";
    EXPECT_EQ(Surface_GetWidth(id), 16);
    // The texture is looked up again through the id, as the one from before the calls is gone.
    EXPECT_TRUE(Texture_Exists(Surface_GetTexture(id)));
    EXPECT_EQ(Surface_Create(4, 4, id + 1), -1) << "no such surface";
}

TEST_F(SurfaceTest, IdsOnlyGoUpAndAResizeOfATargetIsRefused)
{
    const int32_t first = Surface_Create(8, 8, -1);
    Surface_Free(first, false);
    const int32_t second = Surface_Create(8, 8, -1);
    EXPECT_GT(second, first) << "a freed id is not given out again";
    EXPECT_FALSE(Surface_Exists(first));
    ASSERT_TRUE(Surface_SetTarget(0, second));
    // Refused while the surface is the target; the width check below shows that nothing was
    // changed. The same call goes through after the reset.
    EXPECT_FALSE(Surface_Resize(second, 4, 4));
    EXPECT_NE(errors.Take().find("Surface in use via surface_set_target()."), std::string::npos);
    EXPECT_EQ(Surface_GetWidth(second), 8);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_TRUE(Surface_Resize(second, 4, 2));
    EXPECT_EQ(Surface_GetWidth(second), 4);
    EXPECT_EQ(Surface_GetHeight(second), 2);
    // An unknown id gives -1 as its width, while making it the target is reported as an error and
    // pushes nothing.
    EXPECT_EQ(Surface_GetWidth(second + 100), -1);
    EXPECT_FALSE(Surface_SetTarget(0, second + 100));
    EXPECT_NE(errors.Take().find("Trying to set a surface target that does not exist."), std::string::npos);
    EXPECT_EQ(Surface_GetStackDepth(), 0);
}

TEST_F(SurfaceTest, ALetterboxedCopyLeavesBarsAtTheSides)
{
    const int32_t id = Surface_Create(32, 32, -1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // Fills the surface alone, since it is the target; the frame keeps its black from SetUp, which
    // is what the bars show.
    Draw_Clear(kRed);
    ASSERT_TRUE(Surface_ResetTarget());
    // Describes the surface as the application surface for the length of the draw, and is put back
    // to the default right after.
    g_AppSurface = AppSurfaceSize{id, 32, 32};
    Render_DrawAppSurface(id, 0, 0, kWidth, kHeight, true, false, true);
    g_AppSurface = AppSurfaceSize{};
    // 32 x 32 on 64 x 48: 48 wide from 8, the whole height.
    const std::vector<uint32_t> row = ReadBack(ScreenCopy(), 0, 20, kWidth, 1);
    // The scale is the smaller of 64 / 32 and 48 / 32, so 1.5: the copy is 48 wide and covers
    // columns 8 to 55.
    for (int x = 0; x < kWidth; ++x)
        EXPECT_EQ(row[x], x >= 8 && x < 56 ? kRed : kBlack) << "column " << x;
    EXPECT_EQ(PixelAt(ScreenCopy(), 30, 0), kRed);
    // Rows 0 and 47 are both red, so there are no bars above or below.
    EXPECT_EQ(PixelAt(ScreenCopy(), 30, 47), kRed);
}

// An application surface twice the back buffer's size: each pixel of the
// copy takes the texel that starts at its centre, the odd row and column of
// its 2 x 2 block, in both triangles of the quad alike (a one-texel line is
// kept on both sides of the diagonal).
TEST_F(SurfaceTest, ASurfaceSqueezedIntoHalfTheSizeKeepsTheSameTexelsEverywhere)
{
    const int32_t id = Surface_Create(2 * kWidth, 2 * kHeight, -1);
    ASSERT_GE(id, 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(4 * kWidth * kHeight));
    for (int y = 0; y < 2 * kHeight; ++y) {
        // Odd rows carry red and odd columns blue, so a texel is 0xFFFF00FF only where both are
        // odd. A sample from a neighbouring row or column loses one of the two colours. The centre
        // of pixel 0 falls at 0.5 * 2 = 1, the start of texel 1.
        for (int x = 0; x < 2 * kWidth; ++x)
            pixels[static_cast<size_t>(y * 2 * kWidth + x)] =
                0xFF000000u | (y % 2 == 1 ? 0x0000FFu : 0u) | (x % 2 == 1 ? 0xFF0000u : 0u);
    }
    GPUTexture_WritePixels(pixels.data(), Texture_GetGPUTexture(Surface_GetTexture(id)), 0, 0, 2 * kWidth, 2 * kHeight);
    g_AppSurface = AppSurfaceSize{id, 2 * kWidth, 2 * kHeight};
    Render_DrawAppSurface(id, 0, 0, kWidth, kHeight, false, false, true);
    g_AppSurface = AppSurfaceSize{};
    const std::vector<uint32_t> copy = ReadBack(ScreenCopy(), 0, 0, kWidth, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The count goes up for mismatching pixels alone, because && skips the increment
            // otherwise. The first eight are printed, the rest just counted.
            if (copy[static_cast<size_t>(y * kWidth + x)] != 0xFFFF00FFu && wrong++ < 8)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << copy[y * kWidth + x];
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A texel no two nearby texels share.
uint32_t Texel(int x, int y)
{
    // The + 1 keeps red and green above zero even at (0, 0), and the alpha is full, so no texel
    // equals the 0 that stands for a miss. Texel(2, 1) is 0xFF000203.
    return 0xFF000000u | static_cast<uint32_t>(x + 1) | static_cast<uint32_t>(y + 1) << 8;
}

TEST_F(SurfaceTest, ReadsPartlyOutsideTheTextureGiveZerosWhereTheyMiss)
{
    std::vector<uint32_t> pixels(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[y * 8 + x] = Texel(x, y);
    const int texture = Texture_CreateFromPixels(8, 8, pixels.data(), 8 * 8 * 4);
    ASSERT_GE(texture, 0);
    GPUTexture* gpu = Texture_GetGPUTexture(texture);

    struct Case {
        int x, y, width, height;
    };
    // Over the top left corner, over the bottom right corner, exactly the whole texture, and a
    // strip that sticks out above and below at once. For the first, texels (0..1, 0..1) land in
    // columns and rows 2..3 of the buffer.
    const Case cases[] = {{-2, -2, 4, 4}, {6, 5, 4, 4}, {0, 0, 8, 8}, {3, -1, 2, 10}};
    for (const Case& c : cases) {
        // The buffer has the size that was asked for, not the clipped one, so it is indexed by
        // c.width. The caller frees it with MemFree.
        uint32_t* read = GPUTexture_ReadPixels(gpu, c.x, c.y, c.width, c.height);
        ASSERT_NE(read, nullptr) << c.x << "," << c.y;
        for (int row = 0; row < c.height; ++row) {
            for (int column = 0; column < c.width; ++column) {
                const int tx = c.x + column;
                const int ty = c.y + row;
                const bool inside = tx >= 0 && ty >= 0 && tx < 8 && ty < 8;
                EXPECT_EQ(read[row * c.width + column], inside ? Texel(tx, ty) : 0u)
                    << "case " << c.x << "," << c.y << " at " << column << "," << row;
            }
        }
        MemFree(read);
    }
    EXPECT_EQ(GPUTexture_ReadPixels(gpu, 8, 0, 2, 2), nullptr) << "wholly outside";
    // Columns -3 to -1 end just before the texture. A read that misses completely gives null and
    // not a buffer of zeros.
    EXPECT_EQ(GPUTexture_ReadPixels(gpu, -3, 0, 3, 2), nullptr) << "wholly outside";
    // This texture belongs to no surface, so Surface_FreeAll in TearDown would not reach it.
    Texture_Free(texture);
}

TEST_F(SurfaceTest, WritesAreClippedAndGrabsOutsideTheSurfaceAreReported)
{
    const int32_t id = Surface_Create(4, 4, -1);
    ASSERT_GE(id, 0);
    GPUTexture* gpu = Texture_GetGPUTexture(Surface_GetTexture(id));
    ASSERT_TRUE(Surface_SetTarget(0, id));
    Draw_Clear(kBlack);
    ASSERT_TRUE(Surface_ResetTarget());
    const uint32_t block[9] = {Texel(0, 0), Texel(1, 0), Texel(2, 0), Texel(0, 1), Texel(1, 1),
                               Texel(2, 1), Texel(0, 2), Texel(1, 2), Texel(2, 2)};
    GPUTexture_WritePixels(block, gpu, 2, -1, 3, 3);  // only (0..1, 1..2) of the block lands
    ConsoleCapture capture;
    // One column too wide: the grab is reported on the console but still returns a buffer of the
    // full 5 x 4.
    uint32_t* read = Surface_GrabRect(id, 0, 0, 5, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(capture.console.text.find("Trying to grab data from outside surface bounds: x = 0, y = 0, w = 5, h = 4"),
              std::string::npos);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Column 4 lies outside the surface and reads as 0, not as the black of the clear.
            uint32_t expected = x < 4 ? kBlack : 0u;
            if (x >= 2 && x < 4 && y < 2)
                expected = Texel(x - 2, y + 1);
            // Undoes the write position (2, -1): the texel at (2, 0) comes from block (0, 1), the
            // one at (3, 1) from block (1, 2).
            EXPECT_EQ(read[y * 5 + x], expected) << x << "," << y;
        }
    }
    MemFree(read);
}

TEST_F(SurfaceTest, AClearReachesEveryBoundTargetAndNoOther)
{
    const int32_t first = Surface_Create(8, 8, -1);
    const int32_t second = Surface_Create(8, 8, -1);
    const int32_t other = Surface_Create(8, 8, -1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(other, 0);
    // Gives the three surfaces a known black one at a time, with other as the last, before the two
    // targets are bound together.
    for (int32_t id : {first, second, other}) {
        ASSERT_TRUE(Surface_SetTarget(0, id));
        Draw_Clear(kBlack);
        ASSERT_TRUE(Surface_ResetTarget());
    }
    // Both targets of the bound framebuffer, the second through its second
    // draw buffer; the surface last cleared alone is left as it was.
    ASSERT_TRUE(Surface_SetTarget(0, first));
    // The first argument is the target slot, so second joins first in the binding instead of
    // replacing it.
    ASSERT_TRUE(Surface_SetTarget(1, second));
    Draw_Clear(kRed);
    ASSERT_TRUE(Surface_ResetTarget());
    const struct {
        int32_t id;
        uint32_t colour;
    } expected[] = {{first, kRed}, {second, kRed}, {other, kBlack}};
    for (const auto& surface : expected) {
        uint32_t* read = Surface_GrabRect(surface.id, 0, 0, 8, 8);
        ASSERT_NE(read, nullptr);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(read[i], surface.colour) << "surface " << surface.id << " texel " << i;
        MemFree(read);
    }
}

TEST_F(SurfaceTest, CopyRectPutsAPartOfOneSurfaceIntoAnotherTexelForTexel)
{
    const int32_t from = Surface_Create(8, 8, -1);
    const int32_t to = Surface_Create(8, 8, -1);
    std::vector<uint32_t> pixels(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[y * 8 + x] = Texel(x, y);
    GPUTexture* source = Texture_GetGPUTexture(Surface_GetTexture(from));
    GPUTexture* target = Texture_GetGPUTexture(Surface_GetTexture(to));
    GPUTexture_WritePixels(pixels.data(), source, 0, 0, 8, 8);
    ASSERT_TRUE(Surface_SetTarget(0, to));
    Draw_Clear(kBlack);
    // Copies 3 x 2 texels from (4, 3) of the source to (1, 2), while the destination is still the
    // bound target with its clear just made.
    GPUTexture_CopyRect(target, 1, 2, source, 4, 3, 3, 2);
    ASSERT_TRUE(Surface_ResetTarget());
    uint32_t* read = GPUTexture_ReadPixels(target, 0, 0, 8, 8);
    ASSERT_NE(read, nullptr);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool copied = x >= 1 && x < 4 && y >= 2 && y < 4;
            // Texel (1, 2) must hold the source's (4, 3), and the far corner (3, 3) the source's
            // (6, 4). Everything around the block stays black.
            EXPECT_EQ(read[y * 8 + x], copied ? Texel(x - 1 + 4, y - 2 + 3) : kBlack) << x << "," << y;
        }
    }
    MemFree(read);
}

TEST_F(SurfaceTest, TheGUIProjectionScalesGUIUnitsOntoTheWindow)
{
    struct Case {
        int guiWidth, guiHeight;
        bool maximise;
        int lastPixel;        // the last window pixel a GUI rectangle 0..9 covers
        float windowX, guiX;  // a window x and the GUI x the inverse maps it to
    };
    // A rectangle from 0 to 9 covers ten units. On a 64 wide window with a GUI 32 wide a unit is
    // 64 / 32 = 2 pixels, so it ends at pixel 19, and window x 64 maps back to GUI x 32.
    const Case cases[] = {
        {32, 24, false, 19, 64, 32},  // 2 window pixels per GUI unit
        {-1, -1, false, 9, 40, 40},   // no surface: the GUI is the window
        {16, 12, true, 9, 20, 20},    // maximised at scale 1: the window's pixels
    };
    for (const Case& c : cases) {
        Draw_Clear(kBlack);
        // Starts from the defaults so that nothing of the previous case remains; the projection is
        // then set from these values, so they have to be in place first.
        g_GUISettings = GUISettings{};
        g_GUISettings.width = c.guiWidth;
        g_GUISettings.height = c.guiHeight;
        g_GUISettings.maximise = c.maximise;
        Render_SetGUIProjection();
        Draw_Rectangle(0, 0, 9, 9, false);
        // Draws the queued rectangle before the screen is read back.
        VertexBuilder_Flush();
        const std::vector<uint32_t> row = ReadBack(ScreenCopy(), 0, 0, kWidth, 1);
        // 24 columns go past the widest rectangle's 20, so its right edge is checked too.
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(row[x], x <= c.lastPixel ? 0xFFFFFFFFu : kBlack) << "gui " << c.guiWidth << " column " << x;
        const Matrix inverse = Render_GetGUIInverse();
        // Applies the inverse to x by hand: m[0] is the scale and m[12] the offset. The same is
        // done for y below with m[5] and m[13].
        EXPECT_FLOAT_EQ(c.windowX * inverse.m[0] + inverse.m[12], c.guiX) << "gui " << c.guiWidth;
        EXPECT_FLOAT_EQ(0.0f * inverse.m[5] + inverse.m[13], 0.0f) << "the top edge is GUI 0";
    }
    g_GUISettings = GUISettings{};
}

}  // namespace

}  // namespace surface_test
