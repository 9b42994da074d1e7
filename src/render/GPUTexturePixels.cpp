// Pixels between GPU textures and CPU memory (see GPUTexturePixels.h).
#include "render/GPUTexturePixels.h"

#include <cstring>

#include "console/Console.h"
#include "host/HostGpuTexture.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/GPUTexture.h"
#include "render/TextureInk.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/MemoryManager.h"

namespace {

// The part of a width x height rectangle at (x, y) that lies on a texture
// of textureWidth x textureHeight: where it starts on the texture, how many
// columns and rows of the rectangle are skipped, and its size.
struct ClippedRect {
    // Texture coordinates of the kept part, not below 0 once Clip has run.
    int x, y;
    int skipColumns, skipRows;
    // Size of the kept part. It is zero or negative when nothing overlaps, so callers test it
    // before using it.
    int width, height;
    bool clipped;
};

// Cuts the low edges first, then the high ones. With x -3, width 10 and a texture 8 wide, 3
// columns are skipped, x becomes 0 and the width 7. With x 10 and width 4 on the same texture the
// width comes out as -2, which means no overlap.
ClippedRect Clip(int x, int y, int width, int height, int textureWidth, int textureHeight)
{
    ClippedRect c = {x, y, 0, 0, width, height, false};
    if (c.x < 0) {
        c.skipColumns = -c.x;
        c.width += c.x;
        c.x = 0;
    }
    if (c.y < 0) {
        c.skipRows = -c.y;
        c.height += c.y;
        c.y = 0;
    }
    // This limit needs the x already moved to 0 or more by the step above, since it measures the
    // room left from there to the right edge.
    if (c.width > textureWidth - c.x)
        c.width = textureWidth - c.x;
    if (c.height > textureHeight - c.y)
        c.height = textureHeight - c.y;
    // Tells GPUTexture_WritePixels whether the caller's block can go up whole or has to be taken
    // apart row by row.
    c.clipped = c.skipColumns != 0 || c.skipRows != 0 || c.width != width || c.height != height;
    return c;
}

// The texture's device object, made ready for sampling; null without one.
HostGpuTexture* Ready(GPUTexture* texture)
{
    if (GR_D3D_Device == nullptr || texture == nullptr)
        return nullptr;
    // The resolve is asked for because the result is read or written as an ordinary texture; -1
    // leaves the mip use as it is.
    GPUTexture_Ensure(texture, true, -1);
    return texture->d3d != nullptr ? texture->d3d->texture : nullptr;
}

}  // namespace

// Copies the overlap into a staging texture, then places its rows in a zeroed block of the
// requested size. A failed staging texture or map is reported and gives null.
uint32_t* GPUTexture_ReadPixels(GPUTexture* texture, int x, int y, int width, int height)
{
    // Queued draws may still be due to land in this texture, so they go out before its pixels are
    // copied.
    VertexBuilder_Flush();
    if (width <= 0 || height <= 0)
        return nullptr;
    HostGpuTexture* source = Ready(texture);
    if (source == nullptr)
        return nullptr;
    const HostGpuTextureDesc& desc = HostGpuTexture_GetDesc(source);
    const ClippedRect c = Clip(x, y, width, height, desc.width, desc.height);
    if (c.width <= 0 || c.height <= 0)
        return nullptr;
    HostGpuTextureDesc stagingDesc = {};
    // Sized for the whole request, though only the overlap is filled, from the top left corner.
    stagingDesc.width = width;
    stagingDesc.height = height;
    stagingDesc.mipLevels = 1;
    stagingDesc.samples = 1;
    stagingDesc.format = HOSTGPU_FORMAT_RGBA8;
    stagingDesc.staging = true;
    HostGpuTexture* staging = nullptr;
    const HostGpuResult made = HostGpuTexture_Create(GR_D3D_Device, stagingDesc, &staging);
    if (made < 0 || staging == nullptr) {
        D3D_CheckResult(made, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
        return nullptr;
    }
    HostGpu_CopyToStaging(GR_D3D_Device, staging, source, {c.x, c.y, c.x + c.width, c.y + c.height});
    HostGpuMapped mapped;
    uint32_t* pixels = nullptr;
    if (!HostGpu_MapStaging(GR_D3D_Device, staging, &mapped)) {
        D3D_CheckResult(-1, "GR_D3D_Context->Map", __FILE__, __LINE__);
    } else {
        // The product is taken in size_t because an int would overflow: 32768 x 32768 x 4 is 2^32
        // bytes.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        pixels = static_cast<uint32_t*>(MEM_ALLOC(bytes));
        if (pixels != nullptr) {
            // The copy below fills only the overlap, so this is what makes the missed parts read
            // as zeros.
            memset(pixels, 0, bytes);
            // The two sides step differently: the block by the requested width, the mapped memory
            // by its own row pitch, which may be wider than the pixels. With width 10, 2 rows and
            // 3 columns skipped, the first row lands at index 23.
            for (int row = 0; row < c.height; ++row)
                memcpy(pixels + static_cast<size_t>(c.skipRows + row) * width + c.skipColumns,
                       mapped.data + static_cast<size_t>(row) * mapped.rowPitch, static_cast<size_t>(c.width) * 4);
        }
    }
    // Reached whether or not the map worked; pixels is still null if it did not.
    HostGpuTexture_Release(GR_D3D_Device, staging);
    return pixels;
}

uint32_t* GPUTexture_ReadPixelsAt(GPUTexture* texture, int x, int y, int width, int height)
{
    return GPUTexture_ReadPixels(texture, x, y, width, height);
}

void GPUTexture_WritePixels(const uint32_t* pixels, GPUTexture* texture, int x, int y, int width, int height)
{
    // Draws queued earlier must use the texture as it was before this write.
    VertexBuilder_Flush();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    HostGpuTexture* target = Ready(texture);
    if (target == nullptr)
        return;
    const HostGpuTextureDesc& desc = HostGpuTexture_GetDesc(target);
    const ClippedRect c = Clip(x, y, width, height, desc.width, desc.height);
    if (c.width <= 0 || c.height <= 0)
        return;
    // The ink record describes the pixels uploaded earlier and would no longer match after this
    // write. Ready returned a texture, so d3d is not null here.
    TextureInk_Drop(texture->d3d);
    if (!c.clipped) {
        const HostGpuBox box = {x, y, x + width, y + height};
        HostGpu_UpdateTexture(GR_D3D_Device, target, 0, &box, pixels, width * 4);
        return;
    }
    // Each kept row goes up as a box one pixel high, its source pointer moved past the skipped
    // rows and columns of the caller's block.
    for (int row = 0; row < c.height; ++row) {
        const HostGpuBox box = {c.x, c.y + row, c.x + c.width, c.y + row + 1};
        HostGpu_UpdateTexture(GR_D3D_Device, target, 0, &box,
                              pixels + static_cast<size_t>(c.skipRows + row) * width + c.skipColumns, width * 4);
    }
}

// The target is not bound here: only its size is used, to set up the projection, so the caller
// must already have it as the current target. An empty source is refused because its size is
// divided by below.
void GPUTexture_CopyRect(GPUTexture* target, int x, int y, GPUTexture* source, int left, int top, int width, int height)
{
    VertexBuilder_Flush();
    if (target == nullptr || source == nullptr || source->width <= 0 || source->height <= 0)
        return;
    // Indexed by matrix kind, which is how the restore at the end picks them out.
    Matrix saved[3];
    for (int kind = 0; kind < 3; ++kind)
        saved[kind] = Graphics_GetMatrix(kind);
    const ViewRect viewport = Graphics_GetD3DViewport();
    // One unit becomes one pixel of the target, so the quad's corners can be given in pixels.
    Legacy_SetProjectionOrtho(0.0f, 0.0f, static_cast<float>(target->width), static_cast<float>(target->height), 0.0f);
    const float sw = static_cast<float>(source->width);
    const float sh = static_cast<float>(source->height);
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + width), y1 = static_cast<float>(y + height);
    const float p1[2] = {x0, y0}, p2[2] = {x1, y0}, p3[2] = {x1, y1}, p4[2] = {x0, y1};
    // Texture coordinates are fractions of the source size: left 64 and width 32 on a source 256
    // wide run from 0.25 to 0.375. White corners leave the texels untinted.
    Texture_DrawQuad(source, p1, p2, p3, p4, static_cast<float>(left) / sw, static_cast<float>(top) / sh,
                     static_cast<float>(left + width) / sw, static_cast<float>(top + height) / sh, 0xFFFFFFFFu,
                     0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The quad is only queued so far and has to be drawn before the old matrices and viewport
    // return.
    VertexBuilder_Flush();
    Graphics_SetMatrix(MATRIX_VIEW, saved[MATRIX_VIEW]);
    Graphics_SetMatrix(MATRIX_PROJECTION, saved[MATRIX_PROJECTION]);
    Graphics_SetMatrix(MATRIX_WORLD, saved[MATRIX_WORLD]);
    Graphics_SetD3DViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}
