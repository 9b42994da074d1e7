// The display off screen: frames cleared, presented and read back where
// they were drawn; drawing into render targets with the winding and cull
// rules; clears that ignore the scissor; device loss, a refused present and
// an occluded full screen forced through the stand-in's faults; a back
// buffer smaller than the screen copy shown over the whole window; a depth
// tested frame in the window and off screen; and a start-up with no device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "host/HostSwapChain.h"
#include "host/HostWindow.h"
#include "render/D3DStateManager.h"
#include "render/GraphicsClear.h"
#include "render/GraphicsReadback.h"
#include "render/GraphicsView.h"
#include "render/RenderServices.h"
#include "render/RenderTarget.h"
#include "render/VertexBuilder.h"
#include "vm/MemoryManager.h"

namespace {

constexpr uint32_t kDisplayRed = 0xFF0000FFu;
constexpr uint32_t kDisplayGreen = 0xFF00FF00u;
constexpr uint32_t kDisplayBlue = 0xFFFF0000u;
constexpr uint32_t kDisplayBlack = 0xFF000000u;

void Clear(HostGpuTexture* target, uint32_t colour)
{
    const float rgba[4] = {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
                           static_cast<float>(colour >> 16 & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f};
    HostGpu_ClearRenderTarget(GR_D3D_Device, target, rgba);
}

// The screen copy red, with blue over the top-left quarter and green over
// the bottom-right quarter of its width x height corner.
void PaintQuarters(HostGpuTexture* screen, int width, int height)
{
    Clear(screen, kDisplayRed);
    const int w = width / 2;
    const int h = height / 2;
    const std::vector<uint32_t> blue(static_cast<size_t>(w * h), kDisplayBlue);
    const std::vector<uint32_t> green(static_cast<size_t>(w * h), kDisplayGreen);
    const HostGpuBox topLeft = {0, 0, w, h};
    const HostGpuBox bottomRight = {w, h, width, height};
    HostGpu_UpdateTexture(GR_D3D_Device, screen, 0, &topLeft, blue.data(), w * 4);
    HostGpu_UpdateTexture(GR_D3D_Device, screen, 0, &bottomRight, green.data(), w * 4);
}

std::string g_calls;

class DisplayTest : public GpuTest {
protected:
    struct PixelCase {
        int x, y;
        uint32_t colour;
    };
    static void ExpectPixels(HostGpuTexture* texture, const std::vector<PixelCase>& cases)
    {
        for (const PixelCase& c : cases)
            EXPECT_EQ(PixelAt(texture, c.x, c.y), c.colour) << c.x << ", " << c.y;
    }

    void TearDown() override
    {
        g_RenderServices = RenderServices();
        GpuTest::TearDown();
    }
};

TEST_F(DisplayTest, ClearedFrameIsPresentedAndReadsBackExactly)
{
    ASSERT_TRUE(Start_Frame());
    Clear(ScreenCopy(), 0xFF996633u);
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(PixelAt(Display_GetBackBuffer(), 10, 10), 0xFF996633u);
    EXPECT_EQ(Graphics_GetPixel(10, 10), 0xFF996633u);
    EXPECT_EQ(Graphics_GetPixel(kWidth, 0), 0u) << "outside the screen copy";
}

TEST_F(DisplayTest, PixelsStayWhereTheyWereWrittenThroughThePresent)
{
    ASSERT_TRUE(Start_Frame());
    Clear(ScreenCopy(), kDisplayRed);
    const HostGpuBox topLeft = {0, 0, 1, 1};
    const HostGpuBox topRight = {kWidth - 1, 0, kWidth, 1};
    HostGpu_UpdateTexture(GR_D3D_Device, ScreenCopy(), 0, &topLeft, &kDisplayBlue, 4);
    HostGpu_UpdateTexture(GR_D3D_Device, ScreenCopy(), 0, &topRight, &kDisplayGreen, 4);
    ASSERT_TRUE(End_Frame(true));
    HostGpuTexture* back = Display_GetBackBuffer();
    EXPECT_EQ(PixelAt(back, 0, 0), kDisplayBlue);
    EXPECT_EQ(PixelAt(back, kWidth - 1, 0), kDisplayGreen);
    EXPECT_EQ(PixelAt(back, 0, kHeight - 1), kDisplayRed);

    int width = 0;
    int height = 0;
    uint32_t* grabbed = Graphics_GrabScreenRect(-5, 0, 2, 1, &width, &height);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(grabbed[0], kDisplayBlue);
    EXPECT_EQ(grabbed[1], kDisplayRed);
    MemFree(grabbed);
    EXPECT_EQ(Graphics_GrabScreenRect(kWidth + 10, 0, 4, 4, &width, &height), nullptr);
}

TEST_F(DisplayTest, ClearCoversTheWholeTargetWhateverScissorAndWriteMaskSay)
{
    ASSERT_TRUE(Start_Frame());
    GPUState_SetRenderState(RS_COLORWRITEENABLE, 0);
    GPUState_Flush();
    D3DStateManager::Flush(false);
    Graphics_SetD3DViewport(0, 0, 2, 2);
    Clear(ScreenCopy(), kDisplayGreen);
    EXPECT_EQ(PixelAt(ScreenCopy(), kWidth - 1, kHeight - 1), kDisplayGreen);
    EXPECT_EQ(PixelAt(ScreenCopy(), 0, 0), kDisplayGreen);
}

struct WindingCase {
    const char* name;
    bool clockwiseOnScreen;
    int cullMode;  // render state 8: 0 none, 1 front, 2 back
    bool drawn;
};

TEST_F(DisplayTest, TriangleWindingOnScreenDecidesCulling)
{
    const WindingCase cases[] = {
        {"clockwise, no culling", true, 0, true},          {"anticlockwise, no culling", false, 0, true},
        {"clockwise, back faces culled", true, 2, true},   {"anticlockwise, back faces culled", false, 2, false},
        {"clockwise, front faces culled", true, 1, false}, {"anticlockwise, front faces culled", false, 1, true},
    };
    ColourPipeline pipeline;
    ASSERT_TRUE(pipeline.Ready());
    GPUTexture* target = GPUTexture_Create(32, 32, 0, GPUTEX_CREATE_TARGET, 6);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));
    ASSERT_NE(target->d3d, nullptr);
    Graphics_SetD3DViewport(0, 0, 32, 32);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    for (const WindingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(target->d3d->texture, kDisplayBlack);
        GPUState_SetRenderState(RS_CULLMODE, c.cullMode);
        // Top left, top right, then the middle of the left edge: clockwise
        // as seen on the screen, where y grows downwards.
        std::vector<ColourPipeline::Vertex> triangle = {
            {-1, 1, kDisplayRed}, {1, 1, kDisplayRed}, {-1, 0, kDisplayRed}};
        if (!c.clockwiseOnScreen)
            std::swap(triangle[1], triangle[2]);
        ASSERT_TRUE(pipeline.Draw(4, triangle));
        EXPECT_EQ(PixelAt(target->d3d->texture, 2, 2), c.drawn ? kDisplayRed : kDisplayBlack);
    }
    RenderTarget_Pop();
    GPUTexture_Free(target);
}

TEST_F(DisplayTest, RenderTargetTextureDrawnIntoReadsBackTopRowsFirst)
{
    ColourPipeline pipeline;
    ASSERT_TRUE(pipeline.Ready());
    GPUTexture* target = GPUTexture_Create(16, 8, 0, GPUTEX_CREATE_TARGET, 6);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));
    Graphics_SetD3DViewport(0, 0, 16, 8);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    Clear(target->d3d->texture, kDisplayBlack);
    // The upper half of clip space is the top of the target.
    ASSERT_TRUE(
        pipeline.Draw(5, {{-1, 1, kDisplayBlue}, {1, 1, kDisplayBlue}, {-1, 0, kDisplayBlue}, {1, 0, kDisplayBlue}}));
    RenderTarget_Pop();
    const std::vector<uint32_t> pixels = ReadBack(target->d3d->texture, 0, 0, 16, 8);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(pixels[static_cast<size_t>(y) * 16 + 7], y < 4 ? kDisplayBlue : kDisplayBlack) << "row " << y;
    // Drawn into the viewport's rectangle only, with the scissor on it.
    ASSERT_TRUE(RenderTarget_Set(0, target));
    Clear(target->d3d->texture, kDisplayBlack);
    Graphics_SetD3DViewport(8, 0, 8, 8);
    ASSERT_TRUE(pipeline.Draw(
        5, {{-1, 1, kDisplayGreen}, {1, 1, kDisplayGreen}, {-1, -1, kDisplayGreen}, {1, -1, kDisplayGreen}}));
    RenderTarget_Set(0, nullptr);
    EXPECT_EQ(PixelAt(target->d3d->texture, 7, 4), kDisplayBlack);
    EXPECT_EQ(PixelAt(target->d3d->texture, 8, 4), kDisplayGreen);
    GPUTexture_Free(target);
}

TEST_F(DisplayTest, SwapChainKeepsTwoBuffersWhenMadeAndWhenResized)
{
    HostSwapChain* chain = Display_GetSwapChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(HostSwapChain_GetBufferCount(chain), DISPLAY_SWAP_CHAIN_BUFFERS);
    // Smaller than the window was made: the back buffer is the window's own
    // framebuffer, and the off-screen driver's never grows past its first
    // size.
    Display_SetRequestedSize(48, 36);
    Display_ResizeWindow();
    EXPECT_EQ(HostSwapChain_GetBufferCount(Display_GetSwapChain()), DISPLAY_SWAP_CHAIN_BUFFERS);
    const HostGpuTextureDesc& back = HostGpuTexture_GetDesc(Display_GetBackBuffer());
    EXPECT_EQ(back.width, 48);
    EXPECT_EQ(back.height, 36);
    EXPECT_EQ(GPUTexture_GetScreenCopy()->width, 48);
    int width = 0;
    int height = 0;
    Display_GetRequestedSize(&width, &height);
    EXPECT_EQ(width, -1);
    // The new screen copy is drawn and presented whole.
    ASSERT_TRUE(Start_Frame());
    Clear(ScreenCopy(), kDisplayGreen);
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(PixelAt(Display_GetBackBuffer(), 47, 35), kDisplayGreen);
    EXPECT_EQ(PixelAt(Display_GetBackBuffer(), 0, 0), kDisplayGreen);
}

TEST_F(DisplayTest, ABackBufferSmallerThanTheScreenCopyIsShownOverTheWholeWindow)
{
    ASSERT_TRUE(Start_Frame());
    // The frame of a 32 x 24 back buffer lies at the screen copy's top left:
    // blue in its top-left quarter, green in its bottom-right one; the rest
    // of the screen copy is red and never shown.
    PaintQuarters(ScreenCopy(), 32, 24);
    Graphics_SetBackbufferSize(32, 24);
    ASSERT_TRUE(End_Frame(true));
    HostGpuTexture* back = Display_GetBackBuffer();
    ExpectPixels(back,
                 {{0, 0, kDisplayBlue}, {30, 22, kDisplayBlue}, {34, 26, kDisplayGreen}, {63, 47, kDisplayGreen}});

    // Back at the screen copy's size, the whole screen copy is shown again.
    Graphics_SetBackbufferSize(kWidth, kHeight);
    ASSERT_TRUE(Start_Frame());
    PaintQuarters(ScreenCopy(), 32, 24);
    ASSERT_TRUE(End_Frame(true));
    ExpectPixels(back, {{15, 11, kDisplayBlue},
                        {16, 0, kDisplayRed},
                        {16, 12, kDisplayGreen},
                        {32, 24, kDisplayRed},
                        {63, 47, kDisplayRed}});
}

// A window made smaller waits some frames for its swap chain's resize:
// meanwhile the chain's old-sized buffer is stretched over the window, so
// the whole frame lands in the window's smaller drawing area.
TEST_F(DisplayTest, AWindowShrunkBeforeItsSwapChainShowsTheWholeFrame)
{
    HostWindow_SetClientSize(window, kWidth / 2, kHeight / 2, false);
    int width = 0;
    int height = 0;
    HostSwapChain_GetWindowSize(Display_GetSwapChain(), &width, &height);
    if (width != kWidth / 2)
        GTEST_SKIP() << "this video driver keeps the window's drawing area";
    ASSERT_TRUE(Start_Frame());
    // The window no longer fits the screen copy: the frame is drawn off
    // screen and blitted onto the window.
    ASSERT_FALSE(GPUTexture_IsWindow(GPUTexture_GetScreenCopy()));
    PaintQuarters(ScreenCopy(), kWidth, kHeight);
    ASSERT_TRUE(End_Frame(true));
    // The buffer reads back what the window's drawing area holds.
    ExpectPixels(Display_GetBackBuffer(), {{0, 0, kDisplayBlue},
                                           {14, 10, kDisplayBlue},
                                           {17, 2, kDisplayRed},
                                           {2, 13, kDisplayRed},
                                           {17, 13, kDisplayGreen},
                                           {31, 23, kDisplayGreen}});
    HostWindow_SetClientSize(window, kWidth, kHeight, false);
}

// A flat square over (x0, y0)-(x1, y1) at depth z (larger is farther).
void Square(float x0, float y0, float x1, float y1, float z, uint32_t colour)
{
    Vertex16* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, 16, 4));
    v[0] = {x0, y0, z, colour};
    v[1] = {x1, y0, z, colour};
    v[2] = {x0, y1, z, colour};
    v[3] = {x1, y1, z, colour};
    VertexBuilder_Flush();
}

// The window has no depth or stencil: a frame drawn straight into it moves
// off screen, keeping what it drew, when a draw tests depth, and stays off
// screen after. Whether it started in the window or (a smaller back buffer,
// stretched) off screen, the nearer square hides the farther one drawn after
// it, and the present shows the frame whole.
TEST_F(DisplayTest, DepthTestedFrameDrawsAlikeInTheWindowAndOffScreen)
{
    struct Case {
        const char* path;
        int backWidth, backHeight;
        bool inWindow;
    };
    // The window first: once depth is wanted the screen copy stays off
    // screen until it is made anew.
    const Case cases[] = {{"window", kWidth, kHeight, true}, {"off screen", kWidth / 2, kHeight / 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Graphics_SetBackbufferSize(c.backWidth, c.backHeight);
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(End_Frame(true));
        ASSERT_TRUE(Start_Frame());
        EXPECT_EQ(GPUTexture_IsWindow(GPUTexture_GetScreenCopy()), c.inWindow);
        Graphics_SetD3DViewport(0, 0, c.backWidth, c.backHeight);
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        Graphics_Clear(kDisplayBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        Square(0, 0, 32, 24, 0, kDisplayBlue);
        // A clear of part of the screen, depth with it, leaves the depth as
        // it was.
        Graphics_SetD3DViewport(0, 20, 4, 4);
        Graphics_Clear(kDisplayGreen, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        Graphics_SetD3DViewport(0, 0, c.backWidth, c.backHeight);
        EXPECT_EQ(GPUTexture_IsWindow(GPUTexture_GetScreenCopy()), c.inWindow) << "no depth wanted yet";
        GPUState_SetRenderState(RS_ZTESTENABLE, 1);
        GPUState_SetRenderState(RS_ZWRITEENABLE, 1);
        Square(8, 8, 24, 16, 100, kDisplayGreen);
        Square(16, 0, 32, 24, 200, kDisplayRed);
        EXPECT_FALSE(GPUTexture_IsWindow(GPUTexture_GetScreenCopy()));
        GPUState_SetRenderState(RS_ZTESTENABLE, 0);
        GPUState_SetRenderState(RS_ZWRITEENABLE, 0);
        ASSERT_TRUE(End_Frame(true));

        struct Pixel {
            int x, y;
            uint32_t colour;
        };
        const Pixel pixels[] = {{4, 4, kDisplayBlue},    {2, 22, kDisplayGreen}, {12, 12, kDisplayGreen},
                                {20, 12, kDisplayGreen}, {28, 12, kDisplayRed},  {20, 4, kDisplayRed}};
        const int scale = kWidth / c.backWidth;
        for (const Pixel& p : pixels) {
            EXPECT_EQ(PixelAt(ScreenCopy(), p.x, p.y), p.colour) << p.x << ", " << p.y;
            EXPECT_EQ(PixelAt(Display_GetBackBuffer(), p.x * scale, p.y * scale), p.colour) << p.x << ", " << p.y;
        }
        ASSERT_TRUE(Start_Frame());
        EXPECT_FALSE(GPUTexture_IsWindow(GPUTexture_GetScreenCopy())) << "stays off screen";
        ASSERT_TRUE(End_Frame(true));
    }
}

TEST_F(DisplayTest, LostDeviceIsRebuiltAndTexturesComeBackFromTheirPixels)
{
    g_calls.clear();
    g_RenderServices.freeAllSurfaces = [] { g_calls += "surfaces "; };

    const uint32_t pixels[4] = {kDisplayRed, kDisplayGreen, kDisplayBlue, kDisplayBlack};
    GPUTexture* texture = GPUTexture_CreateFromRGBA(pixels, 2, 2, nullptr);
    GPUTexture_Prefetch(texture);
    ASSERT_NE(texture->d3d, nullptr);

    HostGpu_InjectFault(HOSTGPU_FAULT_PRESENT_REMOVED);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    // The surfaces (the drawing layer's) go first, then the renderer's own
    // objects with the device.
    EXPECT_EQ(g_calls, "surfaces ");
    ASSERT_NE(GR_D3D_Device, nullptr);
    EXPECT_EQ(texture->d3d, nullptr) << "GPU copies go with the device";
    ASSERT_NE(GPUTexture_GetScreenCopy(), nullptr);

    GPUTexture_Prefetch(texture);
    ASSERT_NE(texture->d3d, nullptr);
    EXPECT_EQ(PixelAt(texture->d3d->texture, 1, 1), kDisplayBlack);
    EXPECT_EQ(PixelAt(texture->d3d->texture, 1, 0), kDisplayGreen);
    ASSERT_TRUE(Start_Frame());
    Clear(ScreenCopy(), kDisplayBlue);
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(PixelAt(Display_GetBackBuffer(), 5, 5), kDisplayBlue);
    GPUTexture_Free(texture);
}

int64_t g_waited = 0;

TEST_F(DisplayTest, RefusedPresentRemakesTheSwapChainAndWaitsASecond)
{
    g_waited = 0;
    g_RenderServices.frameWait = [](int64_t microseconds) { g_waited += microseconds; };
    FramePacing_SetTimingSleep(true);
    HostGpu_InjectFault(HOSTGPU_FAULT_PRESENT_INVALID);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(g_waited, 1000000);
    ASSERT_NE(Display_GetSwapChain(), nullptr);
    ASSERT_TRUE(Start_Frame());
    Clear(ScreenCopy(), kDisplayRed);
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(PixelAt(Display_GetBackBuffer(), 1, 1), kDisplayRed);

    // Without the focus nothing is done about it.
    g_waited = 0;
    Display_SetWindowFocus(false);
    HostGpu_InjectFault(HOSTGPU_FAULT_PRESENT_INVALID);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    Display_SetWindowFocus(true);
    EXPECT_EQ(g_waited, 0);
}

TEST_F(DisplayTest, OccludedFullScreenStaysWindowedUntilTheNextResize)
{
    ConsoleCapture capture;
    Display_SetFullscreen(true);
    HostGpu_InjectFault(HOSTGPU_FAULT_FULLSCREEN_OCCLUDED);
    Display_ResizeWindow();
    EXPECT_NE(capture.console.text.find("Couldn't set app to fullscreen as it's occluded by something. Will try again "
                                        "later...\n"),
              std::string::npos);
    EXPECT_FALSE(Display_IsFullscreenAchieved());
    EXPECT_FALSE(HostSwapChain_IsFullscreen(Display_GetSwapChain()));

    Display_ResizeWindow();
    EXPECT_TRUE(Display_IsFullscreenAchieved()) << capture.console.text;

    Display_SetFullscreen(false);
    Display_ResizeWindow();
    EXPECT_FALSE(Display_IsFullscreenAchieved());
    int width = 0;
    int height = 0;
    Display_GetSize(&width, &height);
    EXPECT_EQ(width, kWidth) << "the windowed size comes back";
    EXPECT_EQ(height, kHeight);
}

TEST_F(DisplayTest, StartUpWithoutADeviceFailsAndSaysWhy)
{
    Graphics_Shutdown();
    ConsoleCapture capture;
    HostGpu_InjectFault(HOSTGPU_FAULT_CREATE_DEVICE);
    EXPECT_FALSE(GR_D3D_Init(window, kWidth, kHeight, 0));
    EXPECT_EQ(GR_D3D_Device, nullptr);
    EXPECT_NE(capture.console.text.find("Graphics start-up failed: no usable GPU device"), std::string::npos)
        << capture.console.text;
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
}

TEST_F(DisplayTest, FailedDeviceCallsAreReportedAndSuccessesAreNot)
{
    ConsoleCapture capture;
    D3D_CheckResult(0, "quiet", "a/b.cpp", 1);
    D3D_CheckResult(HOSTGPU_STATUS_OCCLUDED, "quiet", "a/b.cpp", 2);
    EXPECT_EQ(capture.console.text, "");
    D3D_CheckResult(HOSTGPU_DEVICE_REMOVED, "g_SwapChain->GetBuffer", "src\\render/Display.cpp", 42);
    EXPECT_EQ(capture.console.text,
              "Win32 function failed: HRESULT: 0x887a0005\n\nCall: g_SwapChain->GetBuffer at line 42 in file "
              "/Display.cpp\n");
}

}  // namespace

TEST(DisplayModeTest, ASetterChangesOnlyTheValuesItIsGiven)
{
    const HostDisplayMode current = {1920, 1080, 60, 32};
    struct Case {
        int width, height, frequency, bits;
        HostDisplayMode wanted;
    };
    const Case cases[] = {
        {0, 0, 75, -1, {1920, 1080, 75, 32}},    // the frequency alone
        {800, 600, 0, 0, {800, 600, 60, 32}},    // the size alone
        {-1, -1, -1, 16, {1920, 1080, 60, 16}},  // the depth alone
        {640, 480, 85, 16, {640, 480, 85, 16}},  // everything
        {0, 0, 0, 0, {1920, 1080, 60, 32}},      // nothing: the current mode
    };
    for (const Case& c : cases) {
        const HostDisplayMode mode = Display_ModeWithChanges(current, c.width, c.height, c.frequency, c.bits);
        EXPECT_EQ(mode.width, c.wanted.width) << c.width;
        EXPECT_EQ(mode.height, c.wanted.height) << c.height;
        EXPECT_EQ(mode.refreshRate, c.wanted.refreshRate) << c.frequency;
        EXPECT_EQ(mode.bitsPerPixel, c.wanted.bitsPerPixel) << c.bits;
    }
}
