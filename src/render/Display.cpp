// The display device, swap chain and frame presentation (see Display.h).
//
// The screen copy is the window's own framebuffer whenever the window shows
// it pixel for pixel, so a frame is drawn straight into the window and the
// present only swaps. Otherwise (a back buffer smaller than the screen copy,
// multisampling, a window whose buffers have not caught up with its size, a
// window framebuffer without alpha, or depth or stencil wanted on the
// screen, which the window has not) the screen copy is a texture of its
// own, and the present blits it onto the window, stretched. The blit
// draws through a small pipeline of its own: one shader pair, one input
// layout and a vertex buffer of four vertices, made the first time it is
// needed and dropped with the device.
#include "render/Display.h"

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "host/HostGpuDevice.h"
#include "host/HostGpuTexture.h"
#include "host/HostSwapChain.h"
#include "host/HostWindow.h"
#include "render/Colour.h"
#include "render/D3DStateManager.h"
#include "render/FramePacing.h"
#include "render/GPUState.h"
#include "render/GraphicsRecorder.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/RenderTarget.h"
#include "render/ShaderProgram.h"
#include "render/ShowMessageBox.h"
#include "render/VertexBuffer.h"
#include "render/GPUTexture.h"
#include "render/RenderServices.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/Results.h"
#include "vm/Timing.h"
#include "vm/Variables.h"

HostGpuDevice* GR_D3D_Device = nullptr;
HostGpuDevice* GR_D3D_Context = nullptr;

namespace {

struct DisplayState {
    HostWindow* window = nullptr;
    uint32_t flags = 0;
    HostSwapChain* chain = nullptr;
    int swapWidth = 0, swapHeight = 0;
    int displayWidth = 0, displayHeight = 0;
    int screenCopyWidth = 1, screenCopyHeight = 1;
    int windowedWidth = 0, windowedHeight = 0;
    int savedWidth = -1, savedHeight = -1;
    int requestedWidth = -1, requestedHeight = -1;
    int outputWidth = 0, outputHeight = 0;
    bool fullscreen = false;
    bool fullscreenAchieved = false;
    bool sizeUnchanged = false;
    bool resizing = false;
    bool showPending = true;
    bool frameOpen = false;
    bool focus = true;
    bool vsync = true;
    bool scaling = false;
    // A draw wanted depth or stencil on the screen copy since it was made.
    bool screenCopyNeedsDepth = false;
    int aaLevel = 0;
    int aaMask = 0;
    int64_t presentTime = 0;
    int whiteTexture = -1;
};

DisplayState s_display;
int s_localCountdown = 0;
int* s_countdown = &s_localCountdown;

// The blit pipeline.
HostGpuShader* s_blitVertex = nullptr;
HostGpuShader* s_blitPixel = nullptr;
HostGpuInputLayout* s_blitLayout = nullptr;
HostGpuBuffer* s_blitVertices = nullptr;

const char kBlitVertexSource[] = "#version 330 core\n"
                                 "in vec3 in_POSITION0;\n"
                                 "in vec2 in_TEXCOORD0;\n"
                                 "in vec4 in_COLOR0;\n"
                                 "out vec2 uv;\n"
                                 "out vec4 colour;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    uv = in_TEXCOORD0;\n"
                                 "    colour = in_COLOR0;\n"
                                 "    gl_Position = vec4(in_POSITION0, 1.0);\n"
                                 "}\n";
const char kBlitPixelSource[] = "#version 330 core\n"
                                "uniform sampler2D ps_tex0;\n"
                                "in vec2 uv;\n"
                                "in vec4 colour;\n"
                                "out vec4 result;\n"
                                "void main()\n"
                                "{\n"
                                "    result = texture(ps_tex0, uv) * colour;\n"
                                "}\n";

struct BlitVertex {
    float x, y, z;
    float u, v;
    uint32_t colour;
};

// The part of the screen copy the blit shows, as fractions of its width and
// height from the top-left corner (what the quad's buffer holds now).
float s_blitPart[2] = {1.0f, 1.0f};

// The window's quad showing the top-left part (u, v) of the screen copy:
// v = 0, the screen copy's top row, at clip-space y = 1, the window's top.
void BlitQuad(float u, float v, BlitVertex quad[4])
{
    quad[0] = {-1, 1, 0, 0, 0, 0xFFFFFFFFu};
    quad[1] = {-1, -1, 0, 0, v, 0xFFFFFFFFu};
    quad[2] = {1, 1, 0, u, 0, 0xFFFFFFFFu};
    quad[3] = {1, -1, 0, u, v, 0xFFFFFFFFu};
}

// The frame is drawn in the back buffer's size at the screen copy's top
// left; a back buffer smaller than the screen copy (a room whose views need
// less) is shown stretched over the whole window, as a swap chain smaller
// than its window is.
// The part of the screen copy the present shows over the whole window: the
// back buffer's size, within the screen copy.
void ShownSize(const GPUTexture* screen, int* width, int* height)
{
    Graphics_GetBackbufferSize(width, height);
    if (*width <= 0 || *width > screen->width)
        *width = screen->width;
    if (*height <= 0 || *height > screen->height)
        *height = screen->height;
}

void ShowBackBufferPart(const GPUTexture* screen)
{
    int width = 0;
    int height = 0;
    ShownSize(screen, &width, &height);
    const float u = static_cast<float>(width) / static_cast<float>(screen->width);
    const float v = static_cast<float>(height) / static_cast<float>(screen->height);
    if (u == s_blitPart[0] && v == s_blitPart[1])
        return;
    BlitVertex quad[4];
    BlitQuad(u, v, quad);
    HostGpu_UpdateBuffer(GR_D3D_Device, s_blitVertices, quad);
    s_blitPart[0] = u;
    s_blitPart[1] = v;
}

// The window can stand for the screen copy when it shows it pixel for
// pixel: the back buffer covers the screen copy, which is the size of the
// window's buffers and of the window itself, nothing is multisampled, the
// window is drawn into as a texture is, and no depth or stencil is wanted.
bool WindowFitsScreenCopy(const GPUTexture* screen)
{
    if (s_display.chain == nullptr || s_display.aaLevel != 0 || s_display.screenCopyNeedsDepth ||
        !HostSwapChain_BufferDrawsAsTexture(s_display.chain))
        return false;
    int shownWidth = 0;
    int shownHeight = 0;
    ShownSize(screen, &shownWidth, &shownHeight);
    const HostGpuTextureDesc& back = HostGpuTexture_GetDesc(Display_GetBackBuffer());
    int windowWidth = back.width;
    int windowHeight = back.height;
    HostSwapChain_GetWindowSize(s_display.chain, &windowWidth, &windowHeight);
    return shownWidth == screen->width && shownHeight == screen->height && back.width == screen->width &&
           back.height == screen->height && windowWidth == back.width && windowHeight == back.height;
}

// The screen copy becomes the window's framebuffer (what it held is not
// kept: the caller has just drawn it there, or made it anew).
void ShowScreenCopyInWindow(GPUTexture* screen)
{
    GPUTexture_UseWindowBuffer(screen, Display_GetBackBuffer());
    RenderTarget_Apply();
}

// A screen copy just made anew wants no depth yet.
void ScreenCopyMade()
{
    s_display.screenCopyNeedsDepth = false;
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (GR_D3D_Device != nullptr && screen != nullptr && !GPUTexture_IsWindow(screen) && WindowFitsScreenCopy(screen))
        ShowScreenCopyInWindow(screen);
}

// The screen copy gets a texture of its own again, holding what the window
// held.
void TakeScreenCopyOutOfWindow(GPUTexture* screen)
{
    HostGpuTexture* window = screen->d3d->texture;
    GPUTexture_ReleaseD3D(screen);
    GPUTexture_Ensure(screen, false, -1);
    if (screen->d3d != nullptr)
        HostGpu_CopyRegion(GR_D3D_Device, screen->d3d->texture, 0, 0, window, {0, 0, screen->width, screen->height});
    RenderTarget_Apply();
}

bool BlitPipelineReady()
{
    return s_blitVertex != nullptr && s_blitPixel != nullptr && s_blitLayout != nullptr && s_blitVertices != nullptr;
}

void CreateBlitPipeline()
{
    s_blitVertex = HostGpuShader_Create(GR_D3D_Device, HOSTGPU_VERTEX_STAGE, kBlitVertexSource);
    s_blitPixel = HostGpuShader_Create(GR_D3D_Device, HOSTGPU_PIXEL_STAGE, kBlitPixelSource);
    static const HostGpuInputElement kElements[] = {
        {"POSITION", 0, HOSTGPU_FLOAT3, 0},
        {"TEXCOORD", 0, HOSTGPU_FLOAT2, 12},
        {"COLOR", 0, HOSTGPU_UBYTE4_NORM, 20},
    };
    if (s_blitVertex != nullptr)
        s_blitLayout = HostGpuInputLayout_Create(GR_D3D_Device, kElements, 3, s_blitVertex);
    BlitVertex quad[4];
    BlitQuad(1.0f, 1.0f, quad);
    s_blitPart[0] = s_blitPart[1] = 1.0f;
    D3D_CheckResult(
        HostGpuBuffer_Create(GR_D3D_Device, HOSTGPU_VERTEX_BUFFER, sizeof quad, false, quad, &s_blitVertices),
        "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
}

void ReleaseBlitPipeline()
{
    HostGpuBuffer_Release(GR_D3D_Device, s_blitVertices);
    HostGpuInputLayout_Release(GR_D3D_Device, s_blitLayout);
    HostGpuShader_Release(GR_D3D_Device, s_blitVertex);
    HostGpuShader_Release(GR_D3D_Device, s_blitPixel);
    s_blitVertices = nullptr;
    s_blitLayout = nullptr;
    s_blitVertex = nullptr;
    s_blitPixel = nullptr;
}

// Clears the current targets: colour (0xAABBGGRR), depth and stencil as
// the flags ask (1 colour, 2 depth, 4 stencil).
void ClearTargets(uint32_t flags, uint32_t colour, float depth, uint8_t stencil)
{
    if (GR_D3D_Device == nullptr)
        return;
    const float rgba[4] = {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
                           static_cast<float>(colour >> 16 & 0xFF) / 255.0f,
                           static_cast<float>(colour >> 24 & 0xFF) / 255.0f};
    bool any = false;
    for (int slot = 0; slot < 4; ++slot) {
        GPUTexture* target = RenderTarget_Get(slot);
        if (target == nullptr || target->d3d == nullptr)
            continue;
        any = true;
        GPUTextureD3D* d3d = target->d3d;
        if ((flags & 1) != 0)
            HostGpu_ClearRenderTarget(GR_D3D_Device, d3d->multisampled != nullptr ? d3d->multisampled : d3d->texture,
                                      rgba);
        if (slot == 0 && (flags & 6) != 0)
            HostGpu_ClearDepthStencil(GR_D3D_Device, d3d->depth,
                                      ((flags & 2) != 0 ? uint32_t{HOSTGPU_CLEAR_DEPTH} : 0u) |
                                          ((flags & 4) != 0 ? uint32_t{HOSTGPU_CLEAR_STENCIL} : 0u),
                                      depth, stencil);
    }
    if (!any && (flags & 1) != 0)
        HostGpu_ClearRenderTarget(GR_D3D_Device, Display_GetBackBuffer(), rgba);
}

bool Display_CreateDevice()
{
    const HostGpuResult result = HostGpu_CreateDevice(s_display.window, &GR_D3D_Device);
    if (result < 0) {
        GR_D3D_Device = nullptr;
        GR_D3D_Context = nullptr;
        D3D_CheckResult(result, "", __FILE__, __LINE__);
        return false;
    }
    GR_D3D_Context = GR_D3D_Device;
    const char* adapter = HostGpu_GetAdapterDescription(GR_D3D_Device);
    // A software rasteriser is what the other driver type stood for.
    const bool software = strstr(adapter, "llvmpipe") != nullptr || strstr(adapter, "softpipe") != nullptr;
    DebugConsole->Output(software ? "DirectX11: Using warp device\n" : "DirectX11: Using hardware device\n");
    return true;
}

void BindBackBufferAlone()
{
    HostGpuTexture* back = Display_GetBackBuffer();
    HostGpu_SetRenderTargets(GR_D3D_Device, 1, &back, nullptr);
}

void Display_CreateSwapChain(HostWindow* window, int width, int height, uint32_t flags)
{
    s_display.window = window;
    s_display.flags = flags;
    s_display.displayWidth = s_display.swapWidth = width;
    s_display.displayHeight = s_display.swapHeight = height;
    if (GR_D3D_Device == nullptr)
        return;
    if (s_display.chain != nullptr) {
        DebugConsole->Output("Resizing swap chain...\n");
        s_display.resizing = true;
        HostGpu_SetRenderTargets(GR_D3D_Device, 0, nullptr, nullptr);
        HostGpuResult result = HostSwapChain_ResizeBuffers(s_display.chain, DISPLAY_SWAP_CHAIN_BUFFERS, width, height);
        if (result >= 0) {
            if (s_display.fullscreen) {
                if (HostSwapChain_SetFullscreenState(s_display.chain, true) == HOSTGPU_NOT_CURRENTLY_AVAILABLE) {
                    DebugConsole->Output("Couldn't set app to fullscreen as it's occluded by something. Will try "
                                         "again later...\n");
                    s_display.fullscreenAchieved = false;
                } else {
                    s_display.fullscreenAchieved = true;
                }
            } else {
                HostSwapChain_SetFullscreenState(s_display.chain, false);
                s_display.fullscreenAchieved = false;
            }
            result = HostSwapChain_ResizeBuffers(s_display.chain, DISPLAY_SWAP_CHAIN_BUFFERS, width, height);
        }
        s_display.resizing = false;
        if (result == HOSTGPU_DEVICE_REMOVED) {
            Display_DeviceLost();
            return;
        }
        D3D_CheckResult(result, "", __FILE__, __LINE__);
    } else {
        HostGpu_SetRenderTargets(GR_D3D_Device, 0, nullptr, nullptr);
        HostGpu_Flush(GR_D3D_Device);
        HostOutput output;
        if (HostOutput_GetPrimary(&output)) {
            s_display.outputWidth = output.right;
            s_display.outputHeight = output.bottom;
        }
        const HostSwapChainDesc desc = {width, height, DISPLAY_SWAP_CHAIN_BUFFERS, !s_display.fullscreen};
        const HostGpuResult result = HostSwapChain_Create(GR_D3D_Device, window, desc, &s_display.chain);
        D3D_CheckResult(result, "pDXGIFactory->CreateSwapChain", __FILE__, __LINE__);
        if (s_display.fullscreen) {
            if (result == HOSTGPU_STATUS_OCCLUDED) {
                DebugConsole->Output("Couldn't set app to fullscreen as it's occluded by something. Will try again "
                                     "later...\n");
                s_display.fullscreenAchieved = false;
            } else {
                s_display.fullscreenAchieved = true;
            }
        } else {
            s_display.fullscreenAchieved = false;
        }
        if (s_display.chain == nullptr)
            return;
    }
    int backWidth = 0;
    int backHeight = 0;
    Graphics_GetBackbufferSize(&backWidth, &backHeight);
    HostGpu_SetViewport(GR_D3D_Device, 0.0f, 0.0f, static_cast<float>(backWidth), static_cast<float>(backHeight), 0.0f,
                        1.0f);
    BindBackBufferAlone();
    static constexpr float kBlack[4] = {0, 0, 0, 1};
    HostGpu_ClearRenderTarget(GR_D3D_Device, Display_GetBackBuffer(), kBlack);
    s_display.requestedWidth = s_display.requestedHeight = -1;
}

void ProbeMultisampling()
{
    s_display.aaMask = 0;
    for (int n = 2; n <= 16; n *= 2) {
        if (HostGpu_CheckMultisampleQualityLevels(GR_D3D_Device, HOSTGPU_FORMAT_RGBA8, n) > 0)
            s_display.aaMask |= n;
    }
    for (int n = 2; n <= 16; n *= 2) {
        if (HostGpu_CheckMultisampleQualityLevels(GR_D3D_Device, HOSTGPU_FORMAT_D24S8, n) == 0)
            s_display.aaMask &= ~n;
    }
}

// The device's objects and every GPU copy: GL names die with their
// context, so everything is released while the device still exists.
void ReleaseDeviceObjects()
{
    g_RenderServices.freeAllSurfaces();
    GPUTexture_FreeScreenTextures();
    VertexBuilder_ReleaseAll();
    ShaderProgram_ReleaseAll();
    VertexBuffer_ReleaseAllFrozen();
    GraphicsRecorder_ReleaseAll();
    Texture_FlushAll(true);
    for (GPUTexture* texture = GPUTexture_First(); texture != nullptr; texture = texture->next)
        GPUTexture_ReleaseD3D(texture);
    D3DStateManager::ReleaseObjects();
    ReleaseBlitPipeline();
}

// Unbinds and releases everything the device holds, then the swap chain and
// the device itself.
void DestroyDevice()
{
    HostGpu_SetRenderTargets(GR_D3D_Device, 0, nullptr, nullptr);
    ReleaseDeviceObjects();
    HostSwapChain_Release(s_display.chain);
    s_display.chain = nullptr;
    HostGpu_Flush(GR_D3D_Device);
    HostGpu_DestroyDevice(GR_D3D_Device);
    GR_D3D_Device = nullptr;
    GR_D3D_Context = nullptr;
}

void MakeDeviceObjects()
{
    Display_CreateSwapChain(s_display.window, s_display.swapWidth, s_display.swapHeight, s_display.flags);
    GPUTexture_SetMaxSize();
    GPUTexture_RecreateScreenTextures();
    ScreenCopyMade();
    VertexBuilder_CreateBuiltinShaders();
    ShaderProgram_RecreateAll();
    D3DStateManager::MarkDirty(0xFFFFFFFFu);
    GPUTexture_ResetStages();
}

bool Display_Init(HostWindow* window, int width, int height, uint32_t flags)
{
    s_display.window = window;
    if ((flags & DISPLAY_FLAG_FULLSCREEN) != 0) {
        s_display.savedWidth = width;
        s_display.savedHeight = height;
        s_display.fullscreen = s_display.fullscreenAchieved = true;
        HostDisplayMode mode;
        if (HostDisplay_GetCurrentMode(window, &mode)) {
            width = mode.width;
            height = mode.height;
        }
        s_display.displayWidth = s_display.screenCopyWidth = width;
        s_display.displayHeight = s_display.screenCopyHeight = height;
    } else {
        s_display.fullscreen = s_display.fullscreenAchieved = false;
    }
    s_display.windowedWidth = s_display.fullscreen ? s_display.savedWidth : width;
    s_display.windowedHeight = s_display.fullscreen ? s_display.savedHeight : height;
    s_display.aaLevel = 0;
    s_display.vsync = (flags & DISPLAY_FLAG_VSYNC) != 0;
    if (!Display_CreateDevice())
        return false;
    s_display.flags = flags;
    s_display.swapWidth = width;
    s_display.swapHeight = height;
    MakeDeviceObjects();
    Graphics_SetInterpolationDefault((flags & DISPLAY_FLAG_INTERPOLATE) != 0);
    s_display.scaling = (flags & DISPLAY_FLAG_SCALE) != 0;
    ProbeMultisampling();
    return s_display.chain != nullptr;
}

void Display_BlitScreen()
{
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (screen == nullptr || s_display.chain == nullptr)
        return;
    if (!BlitPipelineReady()) {
        ReleaseBlitPipeline();
        CreateBlitPipeline();
        if (!BlitPipelineReady())
            return;
    }
    RenderTarget_Push();
    for (int slot = 0; slot < 4; ++slot)
        RenderTarget_Set(slot, nullptr);
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    const Matrix view = Graphics_GetMatrix(MATRIX_VIEW);
    const Matrix projection = Graphics_GetMatrix(MATRIX_PROJECTION);
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
    Graphics_SetMatrix(MATRIX_VIEW, Matrix_Identity());
    Graphics_SetMatrix(MATRIX_PROJECTION, Matrix_Identity());
    D3DStateManager::SetRenderState(RS_ALPHABLENDENABLE, 0);
    D3DStateManager::SaveBlock();
    D3DStateManager::SetRenderState(RS_COLORWRITEENABLE, 15);
    D3DStateManager::SetRenderState(RS_ALPHATESTENABLE, 0);
    D3DStateManager::SetRenderState(RS_CULLMODE, 0);
    D3DStateManager::SetRenderState(RS_ZTESTENABLE, 0);
    // The whole buffer; a window resized before its buffers has the buffer
    // stretched over it.
    Graphics_SetD3DViewport(0, 0, s_display.swapWidth, s_display.swapHeight);
    GPUTexture_SetStage(0, screen, false);
    D3DStateManager::Flush(false);
    ShowBackBufferPart(screen);
    HostGpu_SetShaders(GR_D3D_Device, s_blitVertex, s_blitPixel);
    HostGpu_SetInputLayout(GR_D3D_Device, s_blitLayout);
    HostGpu_SetVertexBuffer(GR_D3D_Device, s_blitVertices, sizeof(BlitVertex), 0);
    HostGpu_Draw(GR_D3D_Device, 5, 4, 0);
    Graphics_SetMatrix(MATRIX_WORLD, world);
    Graphics_SetMatrix(MATRIX_VIEW, view);
    Graphics_SetMatrix(MATRIX_PROJECTION, projection);
    D3DStateManager::RestoreBlock();
    D3DStateManager::SetRenderState(RS_ALPHABLENDENABLE, 1);
    Graphics_SetD3DViewport(0, 0, s_display.displayWidth, s_display.displayHeight);
    RenderTarget_Pop();
}

void Display_ShowWindow()
{
    if (!s_display.showPending)
        return;
    const int times = (s_display.flags & DISPLAY_FLAG_BORDERLESS) != 0 ? 1 : 10;
    for (int i = 0; i < times; ++i) {
        HostWindow_Show(s_display.window);
        ProcessMessages();
    }
    s_display.showPending = false;
}

int64_t s_pacingWait = 0;

void Display_Present()
{
    s_pacingWait = 0;
    if (*s_countdown == 1 || s_display.chain == nullptr)
        return;
    const int interval = FramePacing_PresentInterval(&s_pacingWait);
    const HostGpuResult result = HostSwapChain_Present(s_display.chain, interval);
    if (result == HOSTGPU_DEVICE_REMOVED || result == HOSTGPU_DEVICE_RESET) {
        Display_DeviceLost();
    } else if (result == HOSTGPU_INVALID_CALL) {
        if (s_display.focus) {
            HostSwapChain_Release(s_display.chain);
            s_display.chain = nullptr;
            Display_CreateSwapChain(s_display.window, s_display.swapWidth, s_display.swapHeight, s_display.flags);
            GPUTexture_RecreateScreenCopy();
            ScreenCopyMade();
            FramePacing_Wait(1000000);
        }
    } else {
        D3D_CheckResult(result, "", __FILE__, __LINE__);
    }
}

// A frame drawn into the window is shown as it is. One drawn off screen is
// blitted over the window, and the screen copy moves into the window when
// the window can show it pixel for pixel; one drawn into the window that
// must now be stretched moves out of it first.
void Display_ShowScreenCopy()
{
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (screen == nullptr || s_display.chain == nullptr)
        return;
    const bool fits = WindowFitsScreenCopy(screen);
    if (GPUTexture_IsWindow(screen)) {
        if (fits)
            return;
        TakeScreenCopyOutOfWindow(screen);
    }
    Display_BlitScreen();
    if (fits)
        ShowScreenCopyInWindow(screen);
}

bool Display_PresentFrame()
{
    Display_ShowWindow();
    Display_ShowScreenCopy();
    Display_Present();
    FramePacing_DetectRefreshRate(s_display.window);
    return true;
}

// A mode change touches only the values given: the others stay as the
// display's current mode has them, so the mode asked for is that mode with
// the given values put in, and it must be offered as a whole.
bool ChangeMode(int width, int height, int frequency, int bits, bool apply)
{
    HostDisplayMode current = {0, 0, 0, 0};
    HostDisplay_GetCurrentMode(s_display.window, &current);
    return HostDisplay_SetMode(s_display.window, Display_ModeWithChanges(current, width, height, frequency, bits),
                               apply);
}

}  // namespace

// Nothing has written the window-held screen copy's depth or stencil since
// they were last cleared, to 1 and 0 (the window has neither, and every draw
// that could write them comes here first), so its own are made so.
void Display_GiveScreenCopyDepth()
{
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (GR_D3D_Device == nullptr || !GPUTexture_IsWindow(screen))
        return;
    s_display.screenCopyNeedsDepth = true;
    TakeScreenCopyOutOfWindow(screen);
    if (screen->d3d != nullptr)
        HostGpu_ClearDepthStencil(GR_D3D_Device, screen->d3d->depth, HOSTGPU_CLEAR_DEPTH | HOSTGPU_CLEAR_STENCIL, 1.0f,
                                  0);
}

void Display_GetWindowToBackBufferScale(float* x, float* y)
{
    *x = *y = 1.0f;
    const GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (screen == nullptr || s_display.chain == nullptr || screen->width <= 0 || screen->height <= 0)
        return;
    int windowWidth = s_display.swapWidth;
    int windowHeight = s_display.swapHeight;
    HostSwapChain_GetWindowSize(s_display.chain, &windowWidth, &windowHeight);
    int width = 0;
    int height = 0;
    ShownSize(screen, &width, &height);
    if (windowWidth > 0)
        *x = static_cast<float>(width) / static_cast<float>(windowWidth);
    if (windowHeight > 0)
        *y = static_cast<float>(height) / static_cast<float>(windowHeight);
}

bool GR_D3D_Init(HostWindow* window, int width, int height, uint32_t flags)
{
    Graphics_SetBackbufferSize(width, height);
    const int depth = Display_GetColourDepth();
    if (depth != 16 && depth != 32) {
        ShowMessageBox("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this "
                       "in your display properties and run again.");
        return false;
    }
    int backWidth = 0;
    int backHeight = 0;
    Graphics_GetBackbufferSize(&backWidth, &backHeight);
    if (!Display_Init(window, backWidth, backHeight, flags)) {
        // Going on without a device would run a game that draws nothing and
        // says it started: start-up fails here instead.
        DebugConsole->Output("Graphics start-up failed: no usable GPU device could be made (OpenGL 3.3 core is "
                             "needed).\n");
        Graphics_Shutdown();
        return false;
    }
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
    Texture_ClearTable();
    GPUState_Reset();
    Graphics_RestoreStates();
    ClearTargets(7, 0, 1.0f, 0);
    Graphics_FlushBatch();
    Graphics_SetViewport(0, 0, s_display.displayWidth, s_display.displayHeight);
    Graphics_SetDefaultProjection(0.0f, 0.0f, static_cast<float>(s_display.displayWidth),
                                  static_cast<float>(s_display.displayHeight), 0.0f);
    if (s_display.whiteTexture == -1) {
        s_display.whiteTexture = Texture_CreateFromPixels(1, 1, &COLOUR_OPAQUE_WHITE, 4);
    }
    return true;
}

bool Start_Frame()
{
    if (GR_D3D_Device == nullptr)
        return false;
    if (!s_display.frameOpen) {
        // A window resized before its buffers no longer shows the frame
        // pixel for pixel: the frame is drawn off screen from its start, not
        // stretched into the window and copied back.
        GPUTexture* screen = GPUTexture_GetScreenCopy();
        if (screen != nullptr && GPUTexture_IsWindow(screen) && !WindowFitsScreenCopy(screen))
            TakeScreenCopyOutOfWindow(screen);
        GPUTexture_ResetStages();
        RenderTarget_Set(0, screen);
        s_display.frameOpen = true;
    }
    return true;
}

bool Display_FrameOpen()
{
    return s_display.frameOpen;
}

bool End_Frame(bool present)
{
    if (s_display.frameOpen) {
        if (GR_D3D_Device != nullptr) {
            Graphics_FlushBatch();
            VertexBuilder_NewFrame();
        }
        s_display.frameOpen = false;
    }
    if (GR_D3D_Device == nullptr)
        return false;
    if (present) {
        const int64_t start = Timing_Time();
        Display_PresentFrame();
        s_display.presentTime = Timing_Time() - start - s_pacingWait;
    } else {
        Display_WaitFrame();
        s_display.presentTime = 0;
    }
    return GR_D3D_Device != nullptr;
}

void Graphics_Shutdown()
{
    if (s_display.whiteTexture != -1)
        Texture_Free(s_display.whiteTexture);
    s_display.whiteTexture = -1;
    if (GR_D3D_Device != nullptr)
        DestroyDevice();
    VertexBuffer_FreeAll();
    GR_D3D_Context = nullptr;
    s_display.frameOpen = false;
    s_display.showPending = true;
}

bool Graphics_ResetDevice()
{
    g_RenderServices.freeAllSurfaces();
    if (!Display_RequestReset())
        return false;
    ClearTargets(7, 0, 1.0f, 0);
    if (g_IsVersion2Runtime)
        GPUState_ForceApply();
    else
        Graphics_RestoreStates();
    return true;
}

bool Display_RequestReset()
{
    Display_ResizeWindow();
    return true;
}

void Display_ResizeWindow()
{
    FramePacing_ClearFallback();
    if (!s_display.fullscreen && s_display.savedWidth >= 0) {
        if (s_display.requestedWidth < 0) {
            s_display.requestedWidth = s_display.savedWidth;
            s_display.requestedHeight = s_display.savedHeight;
        }
        s_display.savedWidth = s_display.savedHeight = -1;
    }
    const bool requested = s_display.requestedWidth >= 0 && s_display.requestedHeight >= 0;
    const int targetWidth = requested ? s_display.requestedWidth : s_display.displayWidth;
    const int targetHeight = requested ? s_display.requestedHeight : s_display.displayHeight;
    if (targetWidth == s_display.displayWidth && targetHeight == s_display.displayHeight)
        s_display.sizeUnchanged = true;
    if (s_display.fullscreen) {
        HostDisplayMode mode;
        if (HostDisplay_GetCurrentMode(s_display.window, &mode)) {
            s_display.displayWidth = s_display.screenCopyWidth = mode.width;
            s_display.displayHeight = s_display.screenCopyHeight = mode.height;
        }
        if (requested) {
            s_display.windowedWidth = s_display.requestedWidth;
            s_display.windowedHeight = s_display.requestedHeight;
        }
        if (!s_display.sizeUnchanged)
            DebugConsole->Output("Resizing fullscreen window...\n");
        Display_CreateSwapChain(s_display.window, s_display.displayWidth, s_display.displayHeight, s_display.flags);
    } else {
        if (requested) {
            s_display.displayWidth = s_display.windowedWidth = s_display.requestedWidth;
            s_display.displayHeight = s_display.windowedHeight = s_display.requestedHeight;
        }
        if (!s_display.sizeUnchanged) {
            s_display.screenCopyWidth = s_display.displayWidth = s_display.windowedWidth;
            s_display.screenCopyHeight = s_display.displayHeight = s_display.windowedHeight;
        }
        Display_CreateSwapChain(s_display.window, s_display.displayWidth, s_display.displayHeight, s_display.flags);
        if (!s_display.sizeUnchanged) {
            DebugConsole->Output("Resizing window...\n");
            HostWindow_SetClientSize(s_display.window, s_display.windowedWidth, s_display.windowedHeight, true);
        }
    }
    s_display.sizeUnchanged = false;
    if (GR_D3D_Device != nullptr)
        GPUTexture_RecreateScreenCopy();
    Graphics_SetBackbufferSize(s_display.displayWidth, s_display.displayHeight);
    ScreenCopyMade();
    ClearTargets(7, 0, 1.0f, 0);
    s_display.requestedWidth = s_display.requestedHeight = -1;
}

void Display_DeviceLost()
{
    if (GR_D3D_Device == nullptr)
        return;
    DestroyDevice();
    if (!Display_CreateDevice())
        return;
    MakeDeviceObjects();
    if (s_display.frameOpen)
        RenderTarget_Set(0, GPUTexture_GetScreenCopy());
}

void Display_SetScreenCopySize(int width, int height)
{
    s_display.screenCopyWidth = width;
    s_display.screenCopyHeight = height;
}

int Display_GetDesktopWidth()
{
    return s_display.screenCopyWidth;
}

int Display_GetDesktopHeight()
{
    return s_display.screenCopyHeight;
}

int Display_GetBackbufferWidth()
{
    return s_display.swapWidth;
}

int Display_GetBackbufferHeight()
{
    return s_display.swapHeight;
}

int Display_GetWidth()
{
    return s_display.outputWidth;
}

int Display_GetHeight()
{
    return s_display.outputHeight;
}

void Display_GetSize(int* width, int* height)
{
    *width = s_display.displayWidth;
    *height = s_display.displayHeight;
}

void Display_GetSwapChainSize(int* width, int* height)
{
    *width = s_display.swapWidth;
    *height = s_display.swapHeight;
}

int Display_GetColourDepth()
{
    HostDisplayMode mode;
    return HostDisplay_GetCurrentMode(s_display.window, &mode) ? mode.bitsPerPixel : -1;
}

int Display_GetFrequency()
{
    HostDisplayMode mode;
    return HostDisplay_GetCurrentMode(s_display.window, &mode) ? mode.refreshRate : -1;
}

HostDisplayMode Display_ModeWithChanges(const HostDisplayMode& current, int width, int height, int frequency,
                                        int bitsPerPixel)
{
    return {width > 0 ? width : current.width, height > 0 ? height : current.height,
            frequency > 0 ? frequency : current.refreshRate, bitsPerPixel > 0 ? bitsPerPixel : current.bitsPerPixel};
}

bool Display_SetAll(int width, int height, int frequency, int bitsPerPixel)
{
    return ChangeMode(width, height, frequency, bitsPerPixel, true);
}

bool Display_SetSize(int width, int height)
{
    return ChangeMode(width, height, 0, 0, true);
}

bool Display_SetFrequency(int frequency)
{
    return ChangeMode(0, 0, frequency, 0, true);
}

bool Display_SetColourDepth(int bitsPerPixel)
{
    return ChangeMode(0, 0, 0, bitsPerPixel, true);
}

bool Display_TestAll(int width, int height, int frequency, int bitsPerPixel)
{
    return ChangeMode(width, height, frequency, bitsPerPixel, false);
}

void Display_SetAALevel(int level)
{
    s_display.aaLevel = level != 0 && (level & s_display.aaMask) != 0 ? level : 0;
}

int Display_GetAALevel()
{
    return s_display.aaLevel;
}

int Display_GetAAMask()
{
    return s_display.aaMask;
}

void Display_SetVSync(bool on)
{
    s_display.vsync = on;
}

bool Display_GetVSync()
{
    return s_display.vsync;
}

bool Display_ShadersSupported()
{
    return true;
}

bool Display_IsFullscreen()
{
    return s_display.fullscreen;
}

bool Display_IsFullscreenAchieved()
{
    return s_display.fullscreenAchieved;
}

void Display_SetFullscreen(bool fullscreen)
{
    if (fullscreen && !s_display.fullscreen) {
        s_display.savedWidth = s_display.windowedWidth;
        s_display.savedHeight = s_display.windowedHeight;
    }
    s_display.fullscreen = fullscreen;
}

void Display_SetRequestedSize(int width, int height)
{
    s_display.requestedWidth = width;
    s_display.requestedHeight = height;
}

void Display_GetRequestedSize(int* width, int* height)
{
    *width = s_display.requestedWidth;
    *height = s_display.requestedHeight;
}

void Display_ShareResetCountdown(int* countdown)
{
    s_countdown = countdown != nullptr ? countdown : &s_localCountdown;
}

int Display_GetResetCountdown()
{
    return *s_countdown;
}

void Display_SetWindowFocus(bool focus)
{
    s_display.focus = focus;
}

int64_t Display_GetPresentTime()
{
    return s_display.presentTime;
}

HostGpuTexture* Display_GetBackBuffer()
{
    return s_display.chain != nullptr ? HostSwapChain_GetBuffer(s_display.chain) : nullptr;
}

HostSwapChain* Display_GetSwapChain()
{
    return s_display.chain;
}

HostWindow* Display_GetWindow()
{
    return s_display.window;
}

namespace {

// The back buffer's size (browser_width, browser_height).
bool VarGet_BrowserWidth(CInstance*, int32_t, ScriptValue* out)
{
    Result_SetReal(out, s_display.swapWidth);
    return true;
}
bool VarGet_BrowserHeight(CInstance*, int32_t, ScriptValue* out)
{
    Result_SetReal(out, s_display.swapHeight);
    return true;
}

}  // namespace

void Display_RegisterVariables()
{
    static const BuiltinVariableRow kRows[] = {
        {"browser_width", VarGet_BrowserWidth, nullptr},
        {"browser_height", VarGet_BrowserHeight, nullptr},
    };
    BuiltinVariable_RegisterRows(kRows);
}
