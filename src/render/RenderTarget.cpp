// The render-target stack (see RenderTarget.h).
#include "render/RenderTarget.h"

#include "host/HostGpuDevice.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/GPUTexture.h"
#include "render/GraphicsState.h"

namespace {

// Push refuses to go past the last entry, so the usable levels are 0 to 7 and at most seven pushes
// can be open at once.
constexpr int kStackLevels = 8;

// The depth entry holds the texture whose depth buffer is used, not the buffer itself. It follows
// colour[0]: RenderTarget_Set writes both, and GPUTexture_UnbindTarget clears both.
struct TargetLevel {
    GPUTexture* colour[4];
    GPUTexture* depth;
};
TargetLevel s_targets[kStackLevels] = {};
int s_level = 0;

}  // namespace

// The new level starts as a copy of the one below, so the targets in force stay the same and
// neither a flush nor an apply is needed. At level 7 it returns false and changes nothing, so a
// caller must not pop for a push that failed.
bool RenderTarget_Push()
{
    if (s_level >= kStackLevels - 1)
        return false;
    s_targets[s_level + 1] = s_targets[s_level];
    ++s_level;
    return true;
}

bool RenderTarget_Pop()
{
    // The queued vertices belong to the targets being left, so they are drawn before the level
    // changes. At level 0 the level stays, but the flush and the apply still happen and the result
    // is still true.
    Graphics_FlushBatch();
    if (s_level > 0)
        --s_level;
    RenderTarget_Apply();
    return true;
}

bool RenderTarget_Set(int slot, GPUTexture* texture)
{
    if (slot < 0 || slot > 3)
        return false;
    Graphics_FlushBatch();
    s_targets[s_level].colour[slot] = texture;
    // Slot 0 also decides the depth buffer, so a null texture there removes the depth as well.
    // Slots 1 to 3 leave it alone.
    if (slot == 0)
        s_targets[s_level].depth = texture;
    RenderTarget_Apply();
    return true;
}

void RenderTarget_Apply()
{
    // The stack may change without a device; the targets reach the GPU at the next apply that
    // finds one.
    if (GR_D3D_Device == nullptr)
        return;
    TargetLevel& level = s_targets[s_level];
    const D3DStateBlock& states = D3DStateManager::Block();
    if ((states.depthEnable || states.stencilEnable) && GPUTexture_IsWindow(level.depth)) {
        // The window has no depth or stencil; this applies the targets
        // again with the screen copy's own.
        Display_GiveScreenCopyDepth();
        return;
    }
    HostGpuTexture* views[4] = {};
    bool anyView = false;
    for (int slot = 0; slot < 4; ++slot) {
        GPUTexture* texture = level.colour[slot];
        if (texture == nullptr)
            continue;
        GPUTexture_Ensure(texture, false, -1);
        GPUTextureD3D* d3d = texture->d3d;
        if (d3d == nullptr)
            continue;
        // A multisampled target is drawn through its multisampled surface, and the flag records
        // that its plain texture is out of date until a resolve.
        if ((d3d->flags & GPUD3D_MULTISAMPLED) != 0) {
            d3d->flags |= GPUD3D_RESOLVE_PENDING;
            views[slot] = d3d->multisampled;
        } else {
            views[slot] = d3d->texture;
        }
        anyView = anyView || views[slot] != nullptr;
        // Direct3D does not let a texture be sampled while it is drawn to, so it is taken off
        // whichever of the eight stages holds it before the targets are set.
        for (int stage = 0; stage < 8; ++stage) {
            if (GPUTexture_GetStage(stage) == texture)
                GPUTexture_SetStage(stage, nullptr, true);
        }
    }
    HostGpuTexture* depth = nullptr;
    if (level.depth != nullptr) {
        GPUTexture_Ensure(level.depth, false, -1);
        if (level.depth->d3d != nullptr)
            depth = level.depth->d3d->depth;
    }
    // The back buffer is used only when there is neither a colour view nor a depth buffer; a level
    // with depth alone is bound as it is.
    if (!anyView && depth == nullptr) {
        views[0] = Display_GetBackBuffer();
        HostGpu_SetRenderTargets(GR_D3D_Device, 4, views, nullptr);
        return;
    }
    HostGpu_SetRenderTargets(GR_D3D_Device, 4, views, depth);
}

int RenderTarget_GetLevel()
{
    return s_level;
}

GPUTexture* RenderTarget_Get(int slot)
{
    return slot >= 0 && slot < 4 ? s_targets[s_level].colour[slot] : nullptr;
}

GPUTexture* RenderTarget_GetDepth()
{
    return s_targets[s_level].depth;
}

bool RenderTarget_IsColourTarget(const GPUTexture* texture)
{
    for (int level = 0; level <= s_level; ++level) {
        for (GPUTexture* target : s_targets[level].colour) {
            if (target == texture)
                return true;
        }
    }
    return false;
}

void GPUTexture_UnbindTarget(GPUTexture* texture)
{
    // Levels above s_level may still hold the pointer, but a push overwrites a level before it can
    // be read. Only the stack changes here; the device keeps its targets until the next
    // RenderTarget_Apply.
    for (int level = 0; level <= s_level; ++level) {
        for (GPUTexture*& target : s_targets[level].colour) {
            if (target == texture)
                target = nullptr;
        }
        if (s_targets[level].depth == texture)
            s_targets[level].depth = nullptr;
    }
}
