// GPU textures of the device stand-in (HostGpuDevice.h): 2D textures of
// RGBA8, RGB565 or D24S8 pixels with mip levels uploaded one by one (the
// renderer filters its own mips), multisampled render targets with their
// resolve, and staging textures in CPU memory for read-back.
//
// A texture is its own view: what binds as a shader resource, a render
// target or a depth-stencil target is the texture itself, within the uses
// its description allows. Rows are top row first everywhere.
#pragma once

#include <cstdint>

#include "host/HostGpuDevice.h"

enum HostGpuFormat : int32_t {
    HOSTGPU_FORMAT_UNKNOWN = 0,
    HOSTGPU_FORMAT_RGBA8 = 1,   // bytes red, green, blue, alpha
    HOSTGPU_FORMAT_B5G6R5 = 2,  // 16 bits: blue in bits 0-4, green 5-10, red 11-15
    HOSTGPU_FORMAT_D24S8 = 3,
};
enum : uint32_t {
    HOSTGPU_BIND_SHADER_RESOURCE = 8,
    HOSTGPU_BIND_RENDER_TARGET = 0x20,
    HOSTGPU_BIND_DEPTH_STENCIL = 0x40,
};

struct HostGpuTextureDesc {
    int32_t width;
    int32_t height;
    int32_t mipLevels;  // 1 or more
    HostGpuFormat format;
    int32_t samples;  // 1, or 2 to 16 for a render or depth target only
    uint32_t bind;
    bool staging;  // CPU memory for read-back: RGBA8, one level, no binding
};

// Bytes per pixel of the format (0 for unknown).
int HostGpu_FormatBytes(HostGpuFormat format);

// HOSTGPU_INVALID_ARG for a size below 1 or above the device's limit, an
// unknown format, levels beyond the full chain, samples on a texture that
// is not a target, or uses the format cannot have.
HostGpuResult HostGpuTexture_Create(HostGpuDevice* device, const HostGpuTextureDesc& desc, HostGpuTexture** out);
// The record that stands for the window's own framebuffer as a render
// target of the given size (RGBA8, one level, not sampled, no depth or
// stencil): drawing into it draws straight into the window; read back, its
// rows come top first like every texture's; written, copied and cleared
// like any target.
HostGpuResult HostGpuTexture_CreateWindowTarget(HostGpuDevice* device, int32_t width, int32_t height,
                                                HostGpuTexture** out);
void HostGpuTexture_Release(HostGpuDevice* device, HostGpuTexture* texture);
const HostGpuTextureDesc& HostGpuTexture_GetDesc(const HostGpuTexture* texture);

struct HostGpuBox {
    int32_t left, top, right, bottom;
};
// Writes pixels of the format into a level (box null: the whole level); the
// window takes RGBA8 pixels too. rowPitch is the byte distance between
// source rows.
void HostGpu_UpdateTexture(HostGpuDevice* device, HostGpuTexture* texture, int level, const HostGpuBox* box,
                           const void* pixels, int rowPitch);

// 1 when the format can have that many samples as a target, else 0.
uint32_t HostGpu_CheckMultisampleQualityLevels(HostGpuDevice* device, HostGpuFormat format, int samples);
// Resolves a multisampled colour target into a single-sampled texture of
// the same size.
void HostGpu_ResolveSubresource(HostGpuDevice* device, HostGpuTexture* destination, HostGpuTexture* source);
// Copies the box of one single-sampled colour texture (level 0) to (x, y) of
// another of the same format, either of them the window; nothing when the
// box does not lie inside both.
void HostGpu_CopyRegion(HostGpuDevice* device, HostGpuTexture* destination, int32_t x, int32_t y,
                        HostGpuTexture* source, const HostGpuBox& box);
// Copies a rectangle of a single-sampled colour texture (level 0) into a
// staging texture at (0, 0), converted to RGBA8.
void HostGpu_CopyToStaging(HostGpuDevice* device, HostGpuTexture* staging, HostGpuTexture* source,
                           const HostGpuBox& box);

struct HostGpuMapped {
    uint8_t* data;  // top row first
    int32_t rowPitch;
};
// Reads a staging texture; false for any other texture.
bool HostGpu_MapStaging(HostGpuDevice* device, HostGpuTexture* staging, HostGpuMapped* mapped);
