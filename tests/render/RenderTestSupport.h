// A window with the renderer started on it, off screen on Mesa's software
// OpenGL, for the renderer's tests; and a console that keeps what is
// written to it.
//
// A machine where no OpenGL 3.3 core context can be made fails the test
// with the reason: rendering tests never skip silently.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "host/HostGpuDevice.h"
#include "host/HostGpuTexture.h"
#include "host/HostWindow.h"
#include "render/D3DStateManager.h"
#include "render/DrawState.h"
#include "render/Display.h"
#include "render/FramePacing.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"

// Swaps the debug console for a capture while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() : m_previous(DebugConsole) { DebugConsole = &console; }
    ~ConsoleCapture() { DebugConsole = m_previous; }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    CaptureConsole console;

private:
    tagIConsole* m_previous;
};

class GpuTest : public testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(HostVideo_Start()) << "no video driver could start";
        window = HostWindow_Create(kWidth, kHeight, 0);
        ASSERT_NE(window, nullptr);
        Display_SetScreenCopySize(kWidth, kHeight);
        FramePacing_Reset();
        ConsoleCapture capture;
        ASSERT_TRUE(GR_D3D_Init(window, kWidth, kHeight, 0))
            << "the renderer could not start on an OpenGL 3.3 core context off screen:\n"
            << capture.console.text;
        ASSERT_NE(GR_D3D_Device, nullptr);
    }

    void TearDown() override
    {
        Graphics_Shutdown();
        HostWindow_Destroy(window);
        HostVideo_Stop();
        HostGpu_ClearFaults();
    }

    // Starts a frame on a screen copy cleared to opaque black, for tests
    // that read back exactly what they draw: no blending, draw alpha 1 and
    // depth 0.
    static void StartOpaqueFrame()
    {
        ASSERT_TRUE(Start_Frame());
        GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
        ClearScreen();
        Draw_SetAlpha(1.0f);
        Draw_StoreDepth(0.0f);
    }

    // Clears the screen copy to opaque black.
    static void ClearScreen()
    {
        static const float kClear[4] = {0, 0, 0, 1};
        HostGpu_ClearRenderTarget(GR_D3D_Device, ScreenCopy(), kClear);
    }

    // Reads a rectangle of a colour texture, top row first, as 0xAABBGGRR.
    static std::vector<uint32_t> ReadBack(HostGpuTexture* texture, int x, int y, int width, int height)
    {
        HostGpuTextureDesc desc = {};
        desc.width = width;
        desc.height = height;
        desc.mipLevels = 1;
        desc.format = HOSTGPU_FORMAT_RGBA8;
        desc.samples = 1;
        desc.staging = true;
        HostGpuTexture* staging = nullptr;
        EXPECT_EQ(HostGpuTexture_Create(GR_D3D_Device, desc, &staging), HOSTGPU_OK);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        if (staging == nullptr)
            return pixels;
        HostGpu_CopyToStaging(GR_D3D_Device, staging, texture, {x, y, x + width, y + height});
        HostGpuMapped mapped;
        EXPECT_TRUE(HostGpu_MapStaging(GR_D3D_Device, staging, &mapped));
        for (int row = 0; row < height; ++row)
            memcpy(&pixels[static_cast<size_t>(row) * width], mapped.data + row * mapped.rowPitch,
                   static_cast<size_t>(width) * 4);
        HostGpuTexture_Release(GR_D3D_Device, staging);
        return pixels;
    }

    static uint32_t PixelAt(HostGpuTexture* texture, int x, int y) { return ReadBack(texture, x, y, 1, 1)[0]; }

    static HostGpuTexture* ScreenCopy() { return GPUTexture_GetScreenCopy()->d3d->texture; }

    HostWindow* window = nullptr;
};

// Draws flat-coloured triangles given in clip space (x, y) through a shader
// pair of the test's own.
class ColourPipeline {
public:
    struct Vertex {
        float x, y;
        uint32_t colour;  // 0xAABBGGRR
    };

    ColourPipeline()
    {
        vertex =
            HostGpuShader_Create(GR_D3D_Device, HOSTGPU_VERTEX_STAGE,
                                 "#version 330 core\n"
                                 "in vec2 in_POSITION0;\n"
                                 "in vec4 in_COLOR0;\n"
                                 "out vec4 colour;\n"
                                 "void main() { colour = in_COLOR0; gl_Position = vec4(in_POSITION0, 0.5, 1.0); }\n");
        pixel = HostGpuShader_Create(GR_D3D_Device, HOSTGPU_PIXEL_STAGE,
                                     "#version 330 core\n"
                                     "in vec4 colour;\n"
                                     "out vec4 result;\n"
                                     "void main() { result = colour; }\n");
        static const HostGpuInputElement kElements[] = {
            {"POSITION", 0, HOSTGPU_FLOAT2, 0},
            {"COLOR", 0, HOSTGPU_UBYTE4_NORM, 8},
        };
        layout = HostGpuInputLayout_Create(GR_D3D_Device, kElements, 2, vertex);
        HostGpuBuffer_Create(GR_D3D_Device, HOSTGPU_VERTEX_BUFFER, 64 * sizeof(Vertex), true, nullptr, &buffer);
    }
    ~ColourPipeline()
    {
        if (GR_D3D_Device == nullptr)
            return;
        HostGpuBuffer_Release(GR_D3D_Device, buffer);
        HostGpuInputLayout_Release(GR_D3D_Device, layout);
        HostGpuShader_Release(GR_D3D_Device, vertex);
        HostGpuShader_Release(GR_D3D_Device, pixel);
    }
    ColourPipeline(const ColourPipeline&) = delete;
    ColourPipeline& operator=(const ColourPipeline&) = delete;

    bool Ready() const { return vertex != nullptr && pixel != nullptr && layout != nullptr && buffer != nullptr; }

    // Sends the cached states first, as the vertex batch does.
    bool Draw(int topology, const std::vector<Vertex>& vertices)
    {
        GPUState_Flush();
        D3DStateManager::Flush(false);
        void* data = HostGpu_Map(GR_D3D_Device, buffer, HOSTGPU_MAP_WRITE_DISCARD);
        if (data == nullptr)
            return false;
        memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        HostGpu_Unmap(GR_D3D_Device, buffer);
        HostGpu_SetShaders(GR_D3D_Device, vertex, pixel);
        HostGpu_SetInputLayout(GR_D3D_Device, layout);
        HostGpu_SetVertexBuffer(GR_D3D_Device, buffer, sizeof(Vertex), 0);
        return HostGpu_Draw(GR_D3D_Device, topology, static_cast<uint32_t>(vertices.size()), 0);
    }

    HostGpuShader* vertex = nullptr;
    HostGpuShader* pixel = nullptr;
    HostGpuInputLayout* layout = nullptr;
    HostGpuBuffer* buffer = nullptr;
};
