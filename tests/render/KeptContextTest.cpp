// The GL context a device leaves for the next one: whatever settings the
// first device left in it, the next device starts on the state a fresh
// context has, which is the state its shadow takes GL to be in.
#include <gtest/gtest.h>

#include <GL/glcorearb.h>
#include <SDL.h>

#include <vector>

#include "RenderTestSupport.h"

namespace kept_context_test {

// A GL setting as glGet reads it: the capability's flag, or its values.
// The stencil masks count in their low 8 bits only, the stencil buffer's
// (Mesa starts them at 0xFF, the device writes 0xFFFFFFFF); the stencil
// reference is left out, as GL reads it back clamped to the stencil bits of
// the bound target, and the targets here have none.
struct Setting {
    const char* name;
    GLenum query;
    int count;  // 0: a capability (glIsEnabled)
    bool stencilMask = false;
};

const Setting kSettings[] = {
    {"blending", GL_BLEND, 0},
    {"blend source", GL_BLEND_SRC_RGB, 1},
    {"blend destination", GL_BLEND_DST_RGB, 1},
    {"blend alpha source", GL_BLEND_SRC_ALPHA, 1},
    {"blend alpha destination", GL_BLEND_DST_ALPHA, 1},
    {"blend equation", GL_BLEND_EQUATION_RGB, 1},
    {"blend alpha equation", GL_BLEND_EQUATION_ALPHA, 1},
    {"blend colour", GL_BLEND_COLOR, 4},
    {"colour write mask", GL_COLOR_WRITEMASK, 4},
    {"depth test", GL_DEPTH_TEST, 0},
    {"depth write", GL_DEPTH_WRITEMASK, 1},
    {"depth function", GL_DEPTH_FUNC, 1},
    {"depth range", GL_DEPTH_RANGE, 2},
    {"stencil test", GL_STENCIL_TEST, 0},
    {"stencil function", GL_STENCIL_FUNC, 1},
    {"stencil read mask", GL_STENCIL_VALUE_MASK, 1, true},
    {"stencil fail", GL_STENCIL_FAIL, 1},
    {"stencil depth fail", GL_STENCIL_PASS_DEPTH_FAIL, 1},
    {"stencil pass", GL_STENCIL_PASS_DEPTH_PASS, 1},
    {"stencil write mask", GL_STENCIL_WRITEMASK, 1, true},
    {"back stencil function", GL_STENCIL_BACK_FUNC, 1},
    {"back stencil read mask", GL_STENCIL_BACK_VALUE_MASK, 1, true},
    {"back stencil fail", GL_STENCIL_BACK_FAIL, 1},
    {"back stencil depth fail", GL_STENCIL_BACK_PASS_DEPTH_FAIL, 1},
    {"back stencil pass", GL_STENCIL_BACK_PASS_DEPTH_PASS, 1},
    {"back stencil write mask", GL_STENCIL_BACK_WRITEMASK, 1, true},
    {"fill", GL_POLYGON_MODE, 2},
    {"culling", GL_CULL_FACE, 0},
    {"culled face", GL_CULL_FACE_MODE, 1},
    {"winding", GL_FRONT_FACE, 1},
    {"scissor test", GL_SCISSOR_TEST, 0},
    {"viewport", GL_VIEWPORT, 4},
    {"scissor box", GL_SCISSOR_BOX, 4},
};

// Every setting of kSettings, read from the current context.
std::vector<std::vector<double>> ReadSettings()
{
    const auto isEnabled = reinterpret_cast<PFNGLISENABLEDPROC>(SDL_GL_GetProcAddress("glIsEnabled"));
    const auto getDoubles = reinterpret_cast<PFNGLGETDOUBLEVPROC>(SDL_GL_GetProcAddress("glGetDoublev"));
    const auto getError = reinterpret_cast<PFNGLGETERRORPROC>(SDL_GL_GetProcAddress("glGetError"));
    std::vector<std::vector<double>> read;
    if (isEnabled == nullptr || getDoubles == nullptr || getError == nullptr) {
        ADD_FAILURE() << "the GL library lacks glIsEnabled, glGetDoublev or glGetError";
        return read;
    }
    for (const Setting& setting : kSettings) {
        std::vector<double> values(static_cast<size_t>(setting.count > 0 ? setting.count : 1), -1.0);
        if (setting.count == 0)
            values[0] = isEnabled(setting.query);
        else
            getDoubles(setting.query, values.data());
        if (setting.stencilMask)
            values[0] = static_cast<double>(static_cast<uint32_t>(values[0]) & 0xFFu);
        read.push_back(values);
    }
    EXPECT_EQ(getError(), static_cast<GLenum>(GL_NO_ERROR));
    return read;
}

class KeptContextTest : public GpuTest {
protected:
    // Sets every setting of kSettings away from where the renderer's start
    // leaves it, through the device, as a game could leave them. The depth
    // test and culling, which the start turns on, go off after their
    // function and face are changed (the device sends those only while the
    // test is on).
    static void SetEverySetting()
    {
        HostGpuDevice* device = GR_D3D_Device;
        const HostGpuBlendDesc blend = {true, 5, 6, 2, 7, 8, 3, 5};
        const HostGpuDepthStencilDesc depthOn = {true, false, 5, true, 0x0F, 0xF0, {2, 3, 4, 5}, {6, 7, 8, 3}};
        HostGpuDepthStencilDesc depthOff = depthOn;
        depthOff.depthEnable = false;
        const HostGpuRasterizerDesc cullFront = {2, 2, true, true};
        HostGpuRasterizerDesc cullNone = cullFront;
        cullNone.cull = 1;
        const float factor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        HostGpuBlendState* blendState = nullptr;
        ASSERT_EQ(HostGpu_CreateBlendState(device, blend, &blendState), HOSTGPU_OK);
        HostGpu_SetBlendState(device, blendState, factor, 0xFFFFFFFF);
        HostGpu_Release(blendState);
        for (const HostGpuDepthStencilDesc& desc : {depthOn, depthOff}) {
            HostGpuDepthStencilState* state = nullptr;
            ASSERT_EQ(HostGpu_CreateDepthStencilState(device, desc, &state), HOSTGPU_OK);
            HostGpu_SetDepthStencilState(device, state, 9);
            HostGpu_Release(state);
        }
        for (const HostGpuRasterizerDesc& desc : {cullFront, cullNone}) {
            HostGpuRasterizerState* state = nullptr;
            ASSERT_EQ(HostGpu_CreateRasterizerState(device, desc, &state), HOSTGPU_OK);
            HostGpu_SetRasterizerState(device, state);
            HostGpu_Release(state);
        }
        HostGpu_SetViewport(device, 3.0f, 4.0f, 20.0f, 10.0f, 0.25f, 0.75f);
        HostGpu_SetScissorRect(device, 5, 6, 30, 20);
    }

    // Ends the renderer and its window, as a game's end does, and starts it
    // again on a new window, as the next game of the process does.
    void StartAgain()
    {
        Graphics_Shutdown();
        HostWindow_Destroy(window);
        window = HostWindow_Create(kWidth, kHeight, 0);
        ASSERT_NE(window, nullptr);
        Display_SetScreenCopySize(kWidth, kHeight);
        FramePacing_Reset();
        ConsoleCapture capture;
        ASSERT_TRUE(GR_D3D_Init(window, kWidth, kHeight, 0)) << capture.console.text;
    }
};

TEST_F(KeptContextTest, TheNextDeviceStartsOnTheSettingsOfAFreshContext)
{
    const SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_NE(context, nullptr);
    const std::vector<std::vector<double>> fresh = ReadSettings();
    ASSERT_EQ(fresh.size(), std::size(kSettings));

    SetEverySetting();
    const std::vector<std::vector<double>> changed = ReadSettings();
    ASSERT_EQ(changed.size(), std::size(kSettings));
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_NE(changed[i], fresh[i]) << kSettings[i].name << " was left as it was";

    StartAgain();
    ASSERT_EQ(SDL_GL_GetCurrentContext(), context) << "the context was not kept";
    const std::vector<std::vector<double>> next = ReadSettings();
    ASSERT_EQ(next.size(), std::size(kSettings));
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(next[i], fresh[i]) << kSettings[i].name;
}

}  // namespace kept_context_test
