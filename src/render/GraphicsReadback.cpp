// Reading pixels back from the screen copy (see GraphicsReadback.h).
#include "render/GraphicsReadback.h"

#include <cstring>

#include "host/HostGpuDevice.h"
#include "host/HostGpuTexture.h"
#include "render/Display.h"
#include "render/GPUTexture.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "vm/MemoryManager.h"

namespace {

// Copies a rectangle of the screen copy, top row first, into out (width x
// height pixels) through a staging texture; false, out untouched, when the
// staging copy cannot be made or read.
bool ReadScreenRect(const GPUTexture* screen, int x, int y, int width, int height, uint32_t* out)
{
    // The staging texture is exactly the size of the rectangle, so the mapped rows start at its
    // left edge.
    HostGpuTextureDesc desc = {};
    desc.width = width;
    desc.height = height;
    desc.mipLevels = 1;
    desc.format = HOSTGPU_FORMAT_RGBA8;
    desc.samples = 1;
    desc.staging = true;
    HostGpuTexture* staging = nullptr;
    if (HostGpuTexture_Create(GR_D3D_Device, desc, &staging) < 0)
        return false;
    HostGpu_CopyToStaging(GR_D3D_Device, staging, screen->d3d->texture, {x, y, x + width, y + height});
    HostGpuMapped mapped;
    const bool read = HostGpu_MapStaging(GR_D3D_Device, staging, &mapped);
    if (read) {
        // Row by row, because the mapped row pitch may be larger than width * 4 while out is
        // tightly packed.
        for (int row = 0; row < height; ++row)
            memcpy(out + static_cast<size_t>(row) * width, mapped.data + static_cast<size_t>(row) * mapped.rowPitch,
                   static_cast<size_t>(width) * 4);
    }
    // Released on the failed map too; only a failed creation returns earlier.
    HostGpuTexture_Release(GR_D3D_Device, staging);
    return read;
}

}  // namespace

// Returns a new block that the caller frees, with its real size in outWidth and outHeight, which
// may be smaller than asked for. On failure the result is null and both sizes are 0.
uint32_t* Graphics_GrabScreenRect(int x, int y, int width, int height, int* outWidth, int* outHeight)
{
    *outWidth = *outHeight = 0;
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (GR_D3D_Device == nullptr || screen == nullptr)
        return nullptr;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    const IntRect visible = Graphics_GetVisibleRegion();
    const int visibleWidth = visible.right - visible.left;
    const int visibleHeight = visible.bottom - visible.top;
    // With 640 visible columns, x 600 and width 100 leave 40; x 700 leaves -60, which the test
    // below turns into null.
    if (x + width > visibleWidth)
        width = visibleWidth - x;
    if (y + height > visibleHeight)
        height = visibleHeight - y;
    if (width < 1 || height < 1)
        return nullptr;
    // Draws still queued have to reach the screen copy first, and the resolve that follows then
    // takes them in.
    Graphics_FlushBatch();
    GPUTexture_Ensure(screen, true, -1);
    // The device objects are made on demand, and this can fail.
    if (screen->d3d == nullptr)
        return nullptr;
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(width) * height * 4));
    if (pixels == nullptr || !ReadScreenRect(screen, x, y, width, height, pixels)) {
        MemFree(pixels);
        return nullptr;
    }
    *outWidth = width;
    *outHeight = height;
    return pixels;
}

// Reads one pixel, red in the lowest byte, and gives 0 outside the screen copy or on failure,
// which looks the same as a transparent black pixel. Each successful call makes and releases its
// own staging texture, so for many pixels Graphics_GrabScreenRect is the cheaper way.
uint32_t Graphics_GetPixel(int x, int y)
{
    GPUTexture* screen = GPUTexture_GetScreenCopy();
    if (GR_D3D_Device == nullptr || screen == nullptr || x < 0 || y < 0 || x >= screen->width || y >= screen->height)
        return 0;
    Graphics_FlushBatch();
    GPUTexture_Ensure(screen, true, -1);
    if (screen->d3d == nullptr)
        return 0;
    uint32_t pixel = 0;
    // The result needs no check: a failed read leaves the 0 set above.
    ReadScreenRect(screen, x, y, 1, 1, &pixel);
    return pixel;
}
