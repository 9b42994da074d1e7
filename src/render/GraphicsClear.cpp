// Clearing the bound render targets (see GraphicsClear.h).
#include "render/GraphicsClear.h"

#include "host/HostGpuDevice.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/GPUState.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/RenderTarget.h"
#include "render/Shader.h"
#include "render/GPUTexture.h"
#include "render/VertexBuilder.h"

namespace {

// The surfaces one clear works on, packed without gaps: views[i] belongs to colour[i]. With no
// render target bound the back buffer is the single view, its colour entry stays null and there is
// no depth. Width and height are what the viewport is compared with.
struct Targets {
    GPUTexture* colour[4];
    HostGpuTexture* views[4];
    int count;
    HostGpuTexture* depth;
    int width, height;
};

// Collects the bound targets, making their device objects where needed, and falls back to the back
// buffer when none is usable.
Targets Gather()
{
    Targets t = {};
    for (int slot = 0; slot < 4; ++slot) {
        GPUTexture* target = RenderTarget_Get(slot);
        if (target == nullptr)
            continue;
        // No resolve is asked for, since the target is about to be written, not sampled.
        GPUTexture_Ensure(target, false, -1);
        if (target->d3d == nullptr)
            continue;
        // Size and depth come from the first usable target, not necessarily from slot 0.
        if (t.count == 0) {
            t.width = target->d3d->width;
            t.height = target->d3d->height;
            t.depth = target->d3d->depth;
        }
        // Empty slots are closed up: targets in slots 0 and 2 become entries 0 and 1.
        t.colour[t.count] = target;
        // A multisampled target is drawn through its multisampled surface, so that is the one to
        // clear.
        t.views[t.count++] = target->d3d->multisampled != nullptr ? target->d3d->multisampled : target->d3d->texture;
    }
    if (t.count == 0) {
        t.views[0] = Display_GetBackBuffer();
        t.count = t.views[0] != nullptr ? 1 : 0;
        Graphics_GetBackbufferSize(&t.width, &t.height);
    }
    return t;
}

// Clears whole surfaces whatever the viewport is, so Graphics_Clear comes here only when the
// viewport covers the target.
void ClearDirectly(const Targets& t, uint32_t colour, uint32_t flags)
{
    if ((flags & CLEAR_COLOUR) != 0) {
        // Red is the lowest byte: 0xFF0000FF gives 1, 0, 0, 1, opaque red.
        const float rgba[4] = {
            static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
            static_cast<float>(colour >> 16 & 0xFF) / 255.0f, static_cast<float>(colour >> 24 & 0xFF) / 255.0f};
        for (int i = 0; i < t.count; ++i)
            HostGpu_ClearRenderTarget(GR_D3D_Device, t.views[i], rgba);
    }
    if ((flags & CLEAR_DEPTH) != 0 && t.depth != nullptr)
        HostGpu_ClearDepthStencil(GR_D3D_Device, t.depth, HOSTGPU_CLEAR_DEPTH | HOSTGPU_CLEAR_STENCIL, 1.0f, 0);
}

// The quad over the whole clip space, in the clear colour at the depth.
void DrawCover(uint32_t colour, float depth)
{
    // With all three matrices at identity these corners are clip-space positions, so the quad
    // fills exactly the current viewport.
    Vertex16* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, 16, 4));
    v[0] = {-1, -1, depth, colour};
    v[1] = {-1, 1, depth, colour};
    v[2] = {1, -1, depth, colour};
    v[3] = {1, 1, depth, colour};
    // Drawn at once, while the caller's temporary states, matrices and target are still set.
    VertexBuilder_Flush();
}

// Clears only the viewport by drawing over it. Matrices, render states, wanted shader and target
// bindings are saved, replaced for the draw and put back.
void ClearByQuad(const Targets& t, uint32_t colour, float depth, uint32_t flags)
{
    // Whatever is queued draws first, under the states and matrices it was
    // made with.
    VertexBuilder_Flush();
    const Matrix view = Graphics_GetMatrix(MATRIX_VIEW);
    const Matrix projection = Graphics_GetMatrix(MATRIX_PROJECTION);
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
    Graphics_SetMatrix(MATRIX_VIEW, Matrix_Identity());
    Graphics_SetMatrix(MATRIX_PROJECTION, Matrix_Identity());
    // The cover is drawn by the built-in pair, whatever game shader is set.
    ShaderResource* shader = Shader_Wanted();
    Shader_SetWanted(nullptr);
    Shader_Apply();
    // Must come before the state changes below, so that RestoreBlock at the end brings back the
    // caller's values.
    D3DStateManager::SaveBlock();
    D3DStateManager::SetRenderState(RS_CULLMODE, 0);
    // With the alpha test or blending on, a clear colour of low alpha could be dropped or mixed
    // with the old pixels instead of replacing them.
    D3DStateManager::SetRenderState(RS_ALPHATESTENABLE, 0);
    D3DStateManager::SetRenderState(RS_ALPHABLENDENABLE, 0);
    // For a clear of depth alone the mask is 0, so the quad leaves the colour untouched.
    D3DStateManager::SetRenderState(RS_COLORWRITEENABLE, (flags & CLEAR_COLOUR) != 0 ? 15 : 0);
    if ((flags & CLEAR_DEPTH) != 0) {
        // Direct3D writes no depth while the depth test is off, so the test is turned on even
        // though the quad is meant to write everywhere.
        D3DStateManager::SetRenderState(RS_ZTESTENABLE, 1);
        D3DStateManager::SetRenderState(RS_ZFUNC, 8);
        D3DStateManager::SetRenderState(RS_ZWRITEENABLE, 1);
    } else {
        D3DStateManager::SetRenderState(RS_ZTESTENABLE, 0);
    }
    // Several targets are covered one after another, each alone in slot 0. More than one entry can
    // only come from bound targets, so colour[i] is not null here.
    if (t.count > 1) {
        RenderTarget_Push();
        for (int i = 0; i < t.count; ++i) {
            for (int slot = 1; slot < 4; ++slot)
                RenderTarget_Set(slot, nullptr);
            RenderTarget_Set(0, t.colour[i]);
            DrawCover(colour, depth);
        }
        RenderTarget_Pop();
    } else {
        DrawCover(colour, depth);
    }
    Graphics_SetMatrix(MATRIX_WORLD, world);
    Graphics_SetMatrix(MATRIX_VIEW, view);
    Graphics_SetMatrix(MATRIX_PROJECTION, projection);
    D3DStateManager::RestoreBlock();
    Shader_SetWanted(shader);
    Shader_Apply();
}

}  // namespace

// The third parameter, the stencil value, is ignored. A viewport of 640x480 at (0, 0) on a 640x480
// target takes the direct way; one of 320x480 takes the quad.
void Graphics_Clear(uint32_t colour, float depth, int, uint32_t flags)
{
    // Unknown bits are dropped first, so a call with only those does nothing.
    flags &= CLEAR_COLOUR | CLEAR_DEPTH;
    if (GR_D3D_Device == nullptr || flags == 0)
        return;
    const Targets targets = Gather();
    // The window holding the screen copy has no depth or stencil; the
    // screen copy's still hold the 1 and 0 they were last cleared to
    // (Display_GiveScreenCopyDepth), which a clear to those leaves as they
    // are.
    if (targets.count > 0 && GPUTexture_IsWindow(targets.colour[0]) && depth == 1.0f)
        flags &= ~static_cast<uint32_t>(CLEAR_DEPTH);
    // A clear of depth alone on the window ends here, its one flag just removed.
    if (flags == 0)
        return;
    const ViewRect viewport = Graphics_GetD3DViewport();
    if (viewport.x == 0 && viewport.y == 0 && viewport.width == targets.width && viewport.height == targets.height)
        ClearDirectly(targets, colour, flags);
    else
        ClearByQuad(targets, colour, depth, flags);
}
