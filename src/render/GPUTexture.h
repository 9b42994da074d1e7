// GPU textures: the renderer's record of one texture (its pixel source, a
// CPU copy or an encoded "RAW " or PNG blob, its size and format) and the
// device objects made from it lazily, dropped at any time and made again
// from the pixel source; power-of-two sizing with edge padding; box-filtered
// mips; multisampled render targets with their depth buffers; and the eight
// texture stages with the 16x16 white fallback. The render-target stack is
// in RenderTarget.h, the program's own textures in EmbeddedTextures.h.
//
// Internal formats: 6 RGBA8, 11 16-bit 5:6:5, 12 and 13 float render-target
// kinds (which the device cannot make: their creation fails and is
// reported). Blob "RAW ": a 16-byte little-endian header {"RAW ", width,
// height, format (1: 16-bit 5:6:5, else RGBA8)} and the rows, top first.
//
// Main thread only.
#pragma once

#include <cstdint>

struct HostGpuTexture;

enum : uint32_t {
    GPUTEX_MARKED_FOR_MIPS = 0x10,
    GPUTEX_UNPACKED = 0x80,
    GPUTEX_SCREEN = 0x100,
};
enum : uint32_t {
    GPUD3D_RESOLVE_PENDING = 1,
    GPUD3D_MULTISAMPLED = 2,
    GPUD3D_MIP_CAPABLE = 4,
    GPUD3D_HAS_MIPS = 8,
    // Its texture is the window's own framebuffer (the swap chain's back
    // buffer), which is not released with it; it has no depth.
    GPUD3D_WINDOW = 16,
};
enum : uint32_t {
    GPUTEX_CREATE_TARGET = 2,
    GPUTEX_CREATE_MIPS = 0x20,
    GPUTEX_CREATE_SCREEN = 0x40,
};

struct GPUTextureD3D {
    int32_t width, height, mipLevels, format;
    HostGpuTexture* texture;       // also its shader-resource view
    HostGpuTexture* multisampled;  // the render-target view when multisampled
    HostGpuTexture* depth;         // depth texture and its view (targets only)
    uint32_t flags;
    uint8_t* ink;  // where the pixels uploaded show (TextureInk.h), or null
    int32_t inkColumns, inkRows;
    bool opaque;  // every texel uploaded has alpha 255 (TextureInk.h)
};

struct GPUTexture {
    int32_t format;
    int32_t width, height;  // GPU size
    int32_t extraLevels;
    int32_t id;
    uint32_t flags;
    GPUTextureD3D* d3d;
    uint8_t* cpuCopy;  // width * height * 4 + 16 bytes
    uint32_t* pixels;  // into cpuCopy
    const uint8_t* blob;
    int32_t blobSize;
    bool ownsBlob;
    GPUTexture* next;
};

// {GPU width, GPU height, bits per pixel, 0, format, -1, format}.
struct GPUTextureInfo {
    int32_t width, height, bits, zero, format, minusOne, format2;
};

GPUTexture* GPUTexture_Create(int width, int height, int extraLevels, uint32_t flags, int format);
GPUTexture* GPUTexture_CreateFromRGBA(const uint32_t* pixels, int width, int height, GPUTextureInfo* info);
// Null for a blob that is neither "RAW " nor PNG, or a "RAW " blob shorter
// than its header says. The blob is not copied; ownsBlob (set by the
// caller) makes GPUTexture_Free free it.
GPUTexture* GPUTexture_CreateFromBlob(const void* blob, int size, GPUTextureInfo* info);
bool GPUTexture_SetPixels(GPUTexture* texture, int sourceWidth, int sourceHeight, const uint32_t* pixels);
bool GPUTexture_UpdateRect(GPUTexture* texture, int x, int y, int width, int height);
// Mip use: 1 full chain, 2 only when marked for mips, 0 none, -1 as it is.
void SetupD3DTexture(GPUTexture* texture, int mipUse);
void GPUTexture_Ensure(GPUTexture* texture, bool resolve, int mipUse);
void GPUTexture_Prefetch(GPUTexture* texture);
void GPUTexture_ReleaseD3D(GPUTexture* texture);
void GPUTexture_Flush(GPUTexture* texture);
void GPUTexture_Free(GPUTexture* texture);
// The head of the list of every texture, newest first.
GPUTexture* GPUTexture_First();

// One level of the box filter: each pixel the mean (rounded down) of the
// 2x2 pixels it covers, or of 2 once a side is 1 pixel. Destination size
// max(1, w / 2) x max(1, h / 2).
void GPUTexture_BoxFilter(const uint32_t* source, int width, int height, uint32_t* destination);

void GPUTexture_SetStage(int stage, GPUTexture* texture, bool force);
void GPUTexture_Bind(int stage, GPUTexture* texture);
GPUTexture* GPUTexture_GetStage(int stage);
void GPUTexture_ResetStages();
// Shader-resource binds since the start (the debug overlay's counter).
uint64_t GPUTexture_BindCount();

void GPUTexture_SetMaxSize();
int GPUTexture_GetMaxSize();
int GPUTexture_RoundUpPow2(int n);

void GPUTexture_CreateWhiteFallback();
GPUTexture* GPUTexture_GetWhiteFallback();
GPUTexture* GPUTexture_GetScreenCopy();
// Makes the window's own framebuffer stand for a render target's device
// objects (its own are released, its depth with them): what is drawn into it
// is drawn into the window.
void GPUTexture_UseWindowBuffer(GPUTexture* texture, HostGpuTexture* colour);
bool GPUTexture_IsWindow(const GPUTexture* texture);
void GPUTexture_RecreateScreenTextures();
void GPUTexture_RecreateScreenCopy();
void GPUTexture_FreeScreenTextures();
