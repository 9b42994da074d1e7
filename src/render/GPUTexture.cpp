// GPU textures and texture stages (see GPUTexture.h).
#include "render/GPUTexture.h"

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "host/HostGpuTexture.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/EmbeddedTextures.h"
#include "render/GPUState.h"
#include "render/GraphicsState.h"
#include "image/Image.h"
#include "render/RenderServices.h"
#include "render/RenderTarget.h"
#include "render/TextureInk.h"
#include "render/ShowMessageBox.h"
#include "render/VertexBuilder.h"
#include "vm/BitOps.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

constexpr uint32_t kRawMagic = 0x20574152;  // "RAW "
// The first four bytes of the PNG signature, 89 50 4E 47, read as a little-endian word.
constexpr uint32_t kPngMagic = 0x474E5089;
// The longest side accepted for blobs and for GPU copies. It is fixed, unlike s_maxSize, which
// follows the device.
constexpr int kLimit = 16384;

// Newest first; a texture stays linked from NewTexture until GPUTexture_Free.
GPUTexture* s_list = nullptr;
// Holds until GPUTexture_SetMaxSize runs with a device, and also caps the rounding of
// GPUTexture_RoundUpPow2.
int s_maxSize = 2048;
GPUTexture* s_whiteFallback = nullptr;
GPUTexture* s_screenCopy = nullptr;
// The texture each stage was given. A null entry means that the white fallback, if there is one,
// is what the device sees there.
GPUTexture* s_stages[8] = {};
uint64_t s_binds = 0;

// The block comes back zeroed, so blob, pixels and d3d start null. A caller that sets neither blob
// nor pixels has made a render target, because that is how SetupD3DTexture tells them apart.
GPUTexture* NewTexture(int width, int height, int format)
{
    GPUTexture* texture = static_cast<GPUTexture*>(MEM_ALLOC_CLEAR(sizeof(GPUTexture)));
    texture->format = format;
    texture->width = width;
    texture->height = height;
    texture->id = -1;
    texture->next = s_list;
    s_list = texture;
    return texture;
}

void Unlink(GPUTexture* texture)
{
    // Walks the links rather than the textures, so removing the head needs no case of its own.
    for (GPUTexture** link = &s_list; *link != nullptr; link = &(*link)->next) {
        if (*link == texture) {
            *link = texture->next;
            return;
        }
    }
}

HostGpuFormat DeviceFormat(int format)
{
    switch (format) {
    case 6:
        return HOSTGPU_FORMAT_RGBA8;
    case 11:
        return HOSTGPU_FORMAT_B5G6R5;
    default:
        return HOSTGPU_FORMAT_UNKNOWN;
    }
}

// Halves the longer side down to 1: 256 x 64 gives 9 levels, and 5 x 5 gives 3 (5, 2, 1).
int ChainLength(int width, int height)
{
    int levels = 1;
    int size = width > height ? width : height;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// The GPU copy's ink map and opaque mark (TextureInk.h) from the pixels
// just uploaded: kept for an RGBA texture of one level, whose texels the
// sampler reads unmixed; any other upload leaves none.
void KeepInk(GPUTextureD3D* d3d, int format, const uint8_t* pixels, int width, int height)
{
    if (format == 6 && d3d->mipLevels == 1)
        TextureInk_Attach(d3d, pixels, width, height);
    else
        TextureInk_Drop(d3d);
}

bool MakeTexture(const HostGpuTextureDesc& desc, HostGpuTexture** out)
{
    const HostGpuResult result = HostGpuTexture_Create(GR_D3D_Device, desc, out);
    D3D_CheckResult(result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    // Negative results are failures; the caller must then treat *out as unusable.
    return result >= 0;
}

}  // namespace

GPUTexture* GPUTexture_Create(int width, int height, int extraLevels, uint32_t flags, int format)
{
    // An empty size still yields a linked 0 x 0 texture rather than null, so callers need no null
    // check; it has no pixels and gets no GPU copy.
    if (width <= 0 || height <= 0)
        return NewTexture(0, 0, format);
    GPUTexture* texture;
    if ((flags & GPUTEX_CREATE_TARGET) != 0) {
        // Targets keep their exact size and have no CPU copy; extraLevels is not used for them.
        texture = NewTexture(width, height, format);
    } else {
        // Other textures grow to powers of two: 100 x 60 becomes 128 x 64, with a CPU copy of 128
        // * 64 * 4 + 16 = 32784 bytes. Callers must read the size back from the texture.
        width = GPUTexture_RoundUpPow2(width);
        height = GPUTexture_RoundUpPow2(height);
        texture = NewTexture(width, height, format);
        texture->extraLevels = extraLevels;
        texture->cpuCopy =
            static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 16));
        texture->pixels = reinterpret_cast<uint32_t*>(texture->cpuCopy);
    }
    if ((flags & GPUTEX_CREATE_MIPS) != 0)
        texture->flags |= GPUTEX_MARKED_FOR_MIPS;
    if ((flags & GPUTEX_CREATE_SCREEN) != 0)
        texture->flags |= GPUTEX_SCREEN;
    return texture;
}

GPUTexture* GPUTexture_CreateFromRGBA(const uint32_t* pixels, int width, int height, GPUTextureInfo* info)
{
    GPUTexture* texture = GPUTexture_Create(width, height, 0, 0, 6);
    GPUTexture_SetPixels(texture, width, height, pixels);
    // Reports the rounded size, not the one passed in, so that texture coordinates can be scaled
    // to the part the image fills.
    if (info != nullptr)
        *info = {texture->width, texture->height, 32, 0, 6, -1, 6};
    return texture;
}

// Keeps a pointer into the blob and copies nothing, so the blob must outlive the texture. ownsBlob
// stays false, and GPUTexture_Free then leaves the memory to the caller. Pixels are not read or
// decoded here; SetupD3DTexture does that when the texture is first needed.
GPUTexture* GPUTexture_CreateFromBlob(const void* blob, int size, GPUTextureInfo* info)
{
    if (blob == nullptr || size < 4)
        return nullptr;
    const uint8_t* bytes = static_cast<const uint8_t*>(blob);
    const uint32_t magic = ReadLittleEndian32(bytes);
    GPUTexture* texture = nullptr;
    if (magic == kRawMagic) {
        // A RAW header is four words: magic, width, height and format, with the pixels from byte
        // 16.
        if (size < 16)
            return nullptr;
        const uint32_t width = ReadLittleEndian32(bytes + 4);
        const uint32_t height = ReadLittleEndian32(bytes + 8);
        const int format = ReadLittleEndian32(bytes + 12) == 1 ? 11 : 6;
        // Summed in 64 bits, so large sides cannot wrap to a small number. A 64 x 64 RGBA image
        // needs 64 * 64 * 4 + 16 = 16400 bytes.
        const uint64_t needed = uint64_t{width} * height * (format == 11 ? 2 : 4) + 16;
        if (width == 0 || height == 0 || width > kLimit || height > kLimit || needed > static_cast<uint64_t>(size)) {
            DebugConsole->Output("RAW texture of %u x %u does not fit its %d bytes\n", width, height, size);
            return nullptr;
        }
        texture = NewTexture(static_cast<int>(width), static_cast<int>(height), format);
    } else if (magic == kPngMagic) {
        // A PNG whose size cannot be read still gives a texture, left at 1 x 1, after the console
        // line.
        texture = NewTexture(1, 1, 6);
        int width = 0;
        int height = 0;
        if (DecodePNGSize(blob, size, &width, &height) && width > 0 && height > 0) {
            texture->width = width;
            texture->height = height;
        } else {
            DebugConsole->Output("an error occured\n");
        }
    } else {
        return nullptr;
    }
    texture->blob = bytes;
    texture->blobSize = size;
    if (info != nullptr)
        *info = {texture->width, texture->height, texture->format == 6 ? 32 : 16, 0, texture->format, -1,
                 texture->format};
    return texture;
}

// Returns true on every path, also when there is nothing to copy. Without a GPU copy only the CPU
// copy changes, and the upload waits for SetupD3DTexture.
bool GPUTexture_SetPixels(GPUTexture* texture, int sourceWidth, int sourceHeight, const uint32_t* pixels)
{
    if (texture == nullptr || texture->width == 0 || texture->height == 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
        pixels == nullptr)
        return true;
    // Blob textures and targets have no CPU copy and skip this part.
    if (texture->format != 11 && texture->pixels != nullptr) {
        const int w = texture->width;
        // The smaller of both sizes, so a source larger than the texture is cut off at the right
        // and bottom.
        const int rows = sourceHeight < texture->height ? sourceHeight : texture->height;
        const int columns = sourceWidth < w ? sourceWidth : w;
        uint32_t* destination = texture->pixels;
        for (int y = 0; y < rows; ++y) {
            const uint32_t* source = pixels + static_cast<size_t>(y) * sourceWidth;
            memcpy(destination + static_cast<size_t>(y) * w, source, static_cast<size_t>(columns) * 4);
            // Edge padding: one column and one row repeat the image's edge so
            // that filtering at the border does not pull in garbage.
            if (sourceWidth < w)
                destination[static_cast<size_t>(y) * w + sourceWidth] = source[sourceWidth - 1];
        }
        // The repeated row below the image. For 100 x 60 in 128 x 64, row 60 repeats row 59,
        // column 100 repeats column 99, and the last write fills their corner at (100, 60).
        if (sourceHeight < texture->height) {
            const uint32_t* lastRow = pixels + static_cast<size_t>(sourceHeight - 1) * sourceWidth;
            memcpy(destination + static_cast<size_t>(sourceHeight) * w, lastRow, static_cast<size_t>(columns) * 4);
            if (sourceWidth < w)
                destination[static_cast<size_t>(sourceHeight) * w + sourceWidth] = lastRow[sourceWidth - 1];
        }
    }
    if (texture->d3d != nullptr && texture->d3d->texture != nullptr && texture->pixels != nullptr) {
        // Sends the whole CPU copy, padding included, to level 0; a row is the texture's width
        // times 4 bytes.
        HostGpu_UpdateTexture(GR_D3D_Device, texture->d3d->texture, 0, nullptr, texture->pixels, texture->width * 4);
        KeepInk(texture->d3d, texture->format, reinterpret_cast<const uint8_t*>(texture->pixels), texture->width,
                texture->height);
    }
    return true;
}

// Pushes texels already written to the CPU copy on to the GPU; false means there is no CPU copy.
// The ink map is dropped because it describes the pixels of an earlier upload.
bool GPUTexture_UpdateRect(GPUTexture* texture, int x, int y, int width, int height)
{
    if (texture == nullptr || texture->pixels == nullptr)
        return false;
    // Nothing to update yet: the GPU copy will be built from the whole CPU copy, with these texels
    // in it.
    if (texture->d3d == nullptr || texture->d3d->texture == nullptr)
        return true;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x >= texture->width || y >= texture->height || x + width < 0 || y + height < 0)
        return true;
    const int right = x + width < texture->width ? x + width : texture->width;
    const int bottom = y + height < texture->height ? y + height : texture->height;
    if (right <= x || bottom <= y)
        return true;
    // The device reads the rectangle straight from the CPU copy's rows.
    TextureInk_Drop(texture->d3d);
    // Right and bottom are exclusive. The source pointer starts at the rectangle's first texel,
    // while the pitch stays that of a full texture row.
    const HostGpuBox box = {x, y, right, bottom};
    HostGpu_UpdateTexture(GR_D3D_Device, texture->d3d->texture, 0, &box,
                          texture->pixels + static_cast<size_t>(y) * texture->width + x, texture->width * 4);
    return true;
}

// Writes the next smaller mip level; destination must hold max(1, width / 2) x max(1, height / 2)
// texels. An odd last column or row is left out: a width of 5 gives 2, from columns 0 to 3.
void GPUTexture_BoxFilter(const uint32_t* source, int width, int height, uint32_t* destination)
{
    const int w = width > 1 ? width / 2 : 1;
    const int h = height > 1 ? height / 2 : 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int x0 = width > 1 ? 2 * x : 0;
            const int y0 = height > 1 ? 2 * y : 0;
            const int x1 = width > 1 ? x0 + 1 : x0;
            const int y1 = height > 1 ? y0 + 1 : y0;
            const uint32_t a = source[static_cast<size_t>(y0) * width + x0];
            const uint32_t b = source[static_cast<size_t>(y0) * width + x1];
            const uint32_t c = source[static_cast<size_t>(y1) * width + x0];
            const uint32_t d = source[static_cast<size_t>(y1) * width + x1];
            // When one side is 1, a and d are the two neighbours along the other side, and
            // averaging just those is enough. For 1 x 1 both are the same texel.
            const bool four = width > 1 && height > 1;
            uint32_t out = 0;
            // Each byte is averaged alone, so no carry reaches the next channel. The result is
            // rounded down: 255, 255, 0 and 0 give 510 / 4 = 127.
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum =
                    four ? (a >> shift & 0xFF) + (b >> shift & 0xFF) + (c >> shift & 0xFF) + (d >> shift & 0xFF)
                         : (a >> shift & 0xFF) + (d >> shift & 0xFF);
                out |= (four ? sum / 4 : sum / 2) << shift;
            }
            destination[static_cast<size_t>(y) * w + x] = out;
        }
    }
}

// Builds the GPU copy from the blob, the CPU copy or, with neither, as an empty render target. It
// overwrites texture->d3d, so an earlier copy must be released first, as GPUTexture_Ensure does.
// The early returns leave d3d null, which callers take to mean that the texture cannot be used.
void SetupD3DTexture(GPUTexture* texture, int mipUse)
{
    if (texture == nullptr || GR_D3D_Device == nullptr)
        return;
    if (texture->width > kLimit || texture->height > kLimit) {
        char text[256];
        snprintf(text, sizeof text,
                 "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the maximum "
                 "allowable dimension (%d)\n",
                 texture->width, texture->height, kLimit);
        ShowMessageBox(text);
        return;
    }
    // The pixel source.
    const uint8_t* pixels = nullptr;
    int width = texture->width;
    int height = texture->height;
    int format = texture->format;
    bool decodedPNG = false;
    if (texture->blob != nullptr) {
        const uint32_t magic = ReadLittleEndian32(texture->blob);
        if (magic == kRawMagic) {
            // The size comes from the header again; GPUTexture_CreateFromBlob has checked it
            // against the blob's length.
            width = static_cast<int>(ReadLittleEndian32(texture->blob + 4));
            height = static_cast<int>(ReadLittleEndian32(texture->blob + 8));
            pixels = texture->blob + 16;
        } else if (magic == kPngMagic) {
            // The decoded pixels belong to the decoder, so each way out from here must call
            // FreeDecodedPNG, and only after the last read of them.
            pixels = DecodePNG(texture->blob, texture->blobSize, &width, &height, true);
            decodedPNG = true;
            format = 6;
            if (pixels == nullptr || width <= 0 || height <= 0 || width > kLimit || height > kLimit)
                pixels = nullptr;
        }
    } else if (texture->pixels != nullptr) {
        pixels = reinterpret_cast<const uint8_t*>(texture->pixels);
    }
    // A blob that failed to decode is not a target: it has a source but no pixels, and the next
    // test turns it away.
    const bool target = texture->blob == nullptr && texture->pixels == nullptr;
    if (width <= 0 || height <= 0 || (!target && pixels == nullptr)) {
        if (decodedPNG)
            FreeDecodedPNG();
        return;
    }
    const HostGpuFormat deviceFormat = DeviceFormat(format);
    const int bytes = HostGpu_FormatBytes(deviceFormat);
    GPUTextureD3D* d3d = static_cast<GPUTextureD3D*>(MEM_ALLOC_CLEAR(sizeof(GPUTextureD3D)));
    const bool mipCapable = format == 6 && !target;
    int levels = 1;
    // mipUse 1 asks for mips wherever the format allows them, and 2 only for textures marked for
    // them; 0 and -1 build a single level.
    if (mipCapable && (mipUse == 1 || (mipUse == 2 && (texture->flags & GPUTEX_MARKED_FOR_MIPS) != 0))) {
        levels = ChainLength(width, height);
        // extraLevels caps the chain, and 0 means no cap. A 256 x 256 texture has 9 levels; with
        // extraLevels 3 it gets 4.
        if (texture->extraLevels > 0 && levels > texture->extraLevels + 1)
            levels = texture->extraLevels + 1;
    }
    d3d->width = width;
    d3d->height = height;
    d3d->mipLevels = levels;
    d3d->format = format;
    if (mipCapable)
        d3d->flags |= GPUD3D_MIP_CAPABLE;

    HostGpuTextureDesc desc = {};
    desc.width = width;
    desc.height = height;
    desc.mipLevels = levels;
    desc.format = deviceFormat;
    desc.samples = 1;
    desc.bind = HOSTGPU_BIND_SHADER_RESOURCE;
    int samples = 1;
    if (target) {
        const int aa = Display_GetAALevel();
        if (aa >= 1) {
            const uint32_t quality = HostGpu_CheckMultisampleQualityLevels(GR_D3D_Device, deviceFormat, aa);
            // With no quality level for this count, the target stays single-sampled.
            if (quality > 0)
                samples = aa;
        }
        if (samples > 1) {
            // With antialiasing there are two colour textures: the multisampled one can be a
            // render target, and the plain one is what shaders read, filled by the resolve in
            // GPUTexture_Ensure.
            HostGpuTextureDesc ms = desc;
            ms.samples = samples;
            ms.bind = HOSTGPU_BIND_RENDER_TARGET;
            if (MakeTexture(ms, &d3d->multisampled))
                d3d->flags |= GPUD3D_MULTISAMPLED;
            else
                samples = 1;
        }
        // Tested after the multisampled texture was tried: if that failed, the plain texture has
        // to be drawn to directly and needs the target binding.
        if (samples == 1)
            desc.bind |= HOSTGPU_BIND_RENDER_TARGET;
    }
    if (MakeTexture(desc, &d3d->texture) && pixels != nullptr) {
        HostGpu_UpdateTexture(GR_D3D_Device, d3d->texture, 0, nullptr, pixels, width * bytes);
        KeepInk(d3d, format, pixels, width, height);
        if (levels > 1) {
            // Each level from the one before, in a scratch block of two
            // halves: the previous level and the next.
            const size_t first = static_cast<size_t>(width > 1 ? width / 2 : 1) * (height > 1 ? height / 2 : 1);
            // Each half has room for level 1, the largest level made here: for 256 x 256 that is
            // 16384 texels, so 131072 bytes in total.
            uint32_t* scratch = static_cast<uint32_t*>(MEM_ALLOC(first * 2 * 4));
            const uint32_t* previous = reinterpret_cast<const uint32_t*>(pixels);
            uint32_t* next = scratch;
            int w = width;
            int h = height;
            for (int level = 1; level < levels; ++level) {
                GPUTexture_BoxFilter(previous, w, h, next);
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
                HostGpu_UpdateTexture(GR_D3D_Device, d3d->texture, level, nullptr, next, w * 4);
                previous = next;
                // Levels alternate between the halves. Level 3 overwrites level 1, which by then
                // has been uploaded and has served as the source of level 2.
                next = next == scratch ? scratch + first : scratch;
            }
            MemFree(scratch);
            // GPUTexture_Ensure reads this mark to decide whether the copy suits the mip choice of
            // a stage.
            d3d->flags |= GPUD3D_HAS_MIPS;
        }
    }
    if (target && d3d->texture != nullptr) {
        HostGpuTextureDesc depth = desc;
        depth.format = HOSTGPU_FORMAT_D24S8;
        // A depth buffer must have the same sample count as the colour texture it is used with,
        // hence samples as it stands after the fallback above.
        depth.samples = samples;
        depth.bind = HOSTGPU_BIND_DEPTH_STENCIL;
        const HostGpuResult result = HostGpuTexture_Create(GR_D3D_Device, depth, &d3d->depth);
        D3D_CheckResult(result, "GR_D3D_Device->CreateDepthStencilView", __FILE__, __LINE__);
    }
    if (decodedPNG)
        FreeDecodedPNG();
    // Attached even when the device refused the texture, so d3d->texture can be null while d3d is
    // not; code using it must test both.
    texture->d3d = d3d;
    texture->flags |= GPUTEX_UNPACKED;
    g_RenderServices.logTextureUnpack(texture);
}

// Makes sure that a GPU copy exists and has the mips asked for, and with resolve that its readable
// texture is up to date. A mipUse of -1 accepts whatever copy is there.
void GPUTexture_Ensure(GPUTexture* texture, bool resolve, int mipUse)
{
    if (texture == nullptr || GR_D3D_Device == nullptr)
        return;
    GPUTextureD3D* d3d = texture->d3d;
    bool remake = d3d == nullptr;
    if (d3d != nullptr && mipUse != -1) {
        const bool capable = (d3d->flags & GPUD3D_MIP_CAPABLE) != 0;
        const bool hasMips = (d3d->flags & GPUD3D_HAS_MIPS) != 0;
        // Rebuilds when mips are wanted and possible but absent, when they are present but
        // unwanted, or when a marked texture lacks them. An unmarked texture under 2 keeps the
        // copy it has.
        remake = (mipUse == 1 && capable && !hasMips) || (mipUse == 0 && hasMips) ||
                 (mipUse == 2 && (texture->flags & GPUTEX_MARKED_FOR_MIPS) != 0 && !hasMips);
    }
    if (remake) {
        if (texture->d3d != nullptr)
            GPUTexture_ReleaseD3D(texture);
        SetupD3DTexture(texture, mipUse);
    }
    d3d = texture->d3d;
    // Clearing the pending mark afterwards keeps further calls from repeating the resolve.
    if (resolve && d3d != nullptr && (d3d->flags & GPUD3D_MULTISAMPLED) != 0 &&
        (d3d->flags & GPUD3D_RESOLVE_PENDING) != 0) {
        HostGpu_ResolveSubresource(GR_D3D_Device, d3d->texture, d3d->multisampled);
        d3d->flags &= ~GPUD3D_RESOLVE_PENDING;
    }
}

void GPUTexture_Prefetch(GPUTexture* texture)
{
    GPUTexture_Ensure(texture, true, -1);
}

// Drops only the GPU copy. The blob or CPU copy stays, so a later GPUTexture_Ensure can rebuild
// it.
void GPUTexture_ReleaseD3D(GPUTexture* texture)
{
    if (texture == nullptr || texture->d3d == nullptr)
        return;
    GPUTextureD3D* d3d = texture->d3d;
    // The window's buffer is borrowed through GPUTexture_UseWindowBuffer, so it must not be
    // released here.
    if ((d3d->flags & GPUD3D_WINDOW) == 0) {
        HostGpuTexture_Release(GR_D3D_Device, d3d->texture);
        HostGpuTexture_Release(GR_D3D_Device, d3d->depth);
    }
    HostGpuTexture_Release(GR_D3D_Device, d3d->multisampled);
    TextureInk_Drop(d3d);
    MemFree(d3d);
    texture->d3d = nullptr;
    texture->flags &= ~GPUTEX_UNPACKED;
}

// The vertex builder and the render targets let go of the texture first, while its GPU copy still
// exists. The texture itself remains usable and is rebuilt on demand, but a render target has no
// source to rebuild from and comes back without its old contents.
void GPUTexture_Flush(GPUTexture* texture)
{
    if (texture == nullptr)
        return;
    VertexBuilder_ForgetTexture(texture);
    GPUTexture_UnbindTarget(texture);
    GPUTexture_ReleaseD3D(texture);
    g_RenderServices.logTextureFlush(texture);
}

void GPUTexture_Free(GPUTexture* texture)
{
    if (texture == nullptr)
        return;
    VertexBuilder_ForgetTexture(texture);
    // Freeing a colour target in use would leave the device drawing to a dead texture, so it is
    // refused with an error. The screen copy is exempt and is unbound below instead.
    if (texture != s_screenCopy && RenderTarget_IsColourTarget(texture)) {
        ReportRuntimeError("Cannot free this surface - call surface_reset_target before calling surface_free\n", false);
        return;
    }
    GPUTexture_UnbindTarget(texture);
    // Stages are emptied before the release, so that no stage entry points at freed memory.
    for (int stage = 0; stage < 8; ++stage) {
        if (s_stages[stage] == texture)
            GPUTexture_SetStage(stage, nullptr, false);
    }
    GPUTexture_ReleaseD3D(texture);
    // Blobs inside the built-in table are part of the program, not of the heap, and must not be
    // freed.
    if (texture->ownsBlob && !EmbeddedTextures_Contains(texture->blob))
        MemFree(const_cast<uint8_t*>(texture->blob));
    // pixels points into this same block, so it needs no free of its own.
    MemFree(texture->cpuCopy);
    Unlink(texture);
    // The shared pointers are cleared too, or their getters would hand out a freed texture.
    if (texture == s_screenCopy)
        s_screenCopy = nullptr;
    if (texture == s_whiteFallback)
        s_whiteFallback = nullptr;
    MemFree(texture);
}

GPUTexture* GPUTexture_First()
{
    return s_list;
}

// ---- Stages

void GPUTexture_SetStage(int stage, GPUTexture* texture, bool force)
{
    if (stage < 0 || stage > 7)
        return;
    // force skips both the same-texture shortcut and the target checks, and so sends the binding
    // again even if nothing changed.
    if (!force) {
        if (s_stages[stage] == texture)
            return;
        // A texture cannot be read while it is being drawn to. On refusal the stage keeps the
        // texture it had.
        if (RenderTarget_GetLevel() > 0 && texture != nullptr) {
            if (RenderTarget_GetDepth() == texture) {
                DebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (int slot = 0; slot < 4; ++slot) {
                if (RenderTarget_Get(slot) == texture) {
                    DebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
            }
        }
    }
    if (GR_D3D_Device == nullptr)
        return;
    // Must come before the entry is overwritten, since it compares with the old one. Only going
    // from empty to a texture marks the sampler; swapping two textures does not.
    if (s_stages[stage] == nullptr && texture != nullptr)
        D3DStateManager::MarkDirty(D3DDIRTY_SAMPLER0 << stage);
    s_stages[stage] = texture;
    HostGpuTexture* view = nullptr;
    if (texture != nullptr) {
        // The stage's mip setting decides whether the copy is rebuilt, so binding a texture can
        // cost an upload.
        GPUTexture_Ensure(texture, true, GPUState_GetSamplerState(stage, SS_MIPENABLE));
        if (texture->d3d != nullptr) {
            view = texture->d3d->texture;
        } else {
            // Recorded as empty, so that binding the same texture again makes another attempt
            // instead of taking the shortcut above.
            s_stages[stage] = nullptr;
        }
    }
    // Empty stages read white texels, not an unbound resource. Without a fallback the null view is
    // bound.
    if (view == nullptr && s_whiteFallback != nullptr) {
        GPUTexture_Ensure(s_whiteFallback, true, -1);
        if (s_whiteFallback->d3d != nullptr)
            view = s_whiteFallback->d3d->texture;
    }
    HostGpu_SetShaderResources(GR_D3D_Device, stage, 1, &view);
    ++s_binds;
}

void GPUTexture_Bind(int stage, GPUTexture* texture)
{
    GPUTexture_SetStage(stage, texture, false);
}

GPUTexture* GPUTexture_GetStage(int stage)
{
    return stage >= 0 && stage < 8 ? s_stages[stage] : nullptr;
}

// Writes the stages directly, not through GPUTexture_SetStage: the views are sent even for stages
// already empty, and the bind count does not move.
void GPUTexture_ResetStages()
{
    if (GR_D3D_Device == nullptr)
        return;
    HostGpuTexture* view = nullptr;
    if (s_whiteFallback != nullptr) {
        GPUTexture_Ensure(s_whiteFallback, true, -1);
        if (s_whiteFallback->d3d != nullptr)
            view = s_whiteFallback->d3d->texture;
    }
    for (int stage = 0; stage < 8; ++stage) {
        s_stages[stage] = nullptr;
        HostGpu_SetShaderResources(GR_D3D_Device, stage, 1, &view);
    }
}

uint64_t GPUTexture_BindCount()
{
    return s_binds;
}

// ---- Sizes

void GPUTexture_SetMaxSize()
{
    if (GR_D3D_Device == nullptr)
        return;
    switch (HostGpu_GetFeatureLevel(GR_D3D_Device)) {
    case HOSTGPU_LEVEL_9_3:
        s_maxSize = 4096;
        break;
    case HOSTGPU_LEVEL_10_0:
    case HOSTGPU_LEVEL_10_1:
        s_maxSize = 8192;
        break;
    case HOSTGPU_LEVEL_11_0:
    case HOSTGPU_LEVEL_11_1:
        s_maxSize = 16384;
        break;
    // Levels not listed get the smallest limit.
    default:
        s_maxSize = 2048;
        break;
    }
}

int GPUTexture_GetMaxSize()
{
    return s_maxSize;
}

// 100 gives 128; zero and negative numbers give 1. With the limit at 2048, 5000 gives 2048, so the
// result can be smaller than n.
int GPUTexture_RoundUpPow2(int n)
{
    int size = 1;
    while (size < n && size < s_maxSize)
        size <<= 1;
    return size < s_maxSize ? size : s_maxSize;
}

// ---- Screen textures

void GPUTexture_CreateWhiteFallback()
{
    // 16 is already a power of two, so the size stays and the fill below covers the full 1024
    // bytes of texels. The GPU copy follows at the first GPUTexture_Ensure.
    s_whiteFallback = GPUTexture_Create(16, 16, 0, 0, 6);
    memset(s_whiteFallback->cpuCopy, 0xFF, 16 * 16 * 4);
}

GPUTexture* GPUTexture_GetWhiteFallback()
{
    return s_whiteFallback;
}

GPUTexture* GPUTexture_GetScreenCopy()
{
    return s_screenCopy;
}

// Makes the texture stand for the window's colour buffer. GPUD3D_WINDOW marks that buffer as
// borrowed, so it must stay alive for as long as the texture refers to it.
void GPUTexture_UseWindowBuffer(GPUTexture* texture, HostGpuTexture* colour)
{
    GPUTexture_ReleaseD3D(texture);
    const HostGpuTextureDesc& desc = HostGpuTexture_GetDesc(colour);
    GPUTextureD3D* d3d = static_cast<GPUTextureD3D*>(MEM_ALLOC_CLEAR(sizeof(GPUTextureD3D)));
    *d3d = {desc.width, desc.height, 1, texture->format, colour, nullptr, nullptr, GPUD3D_WINDOW, nullptr, 0, 0, false};
    texture->d3d = d3d;
    texture->flags |= GPUTEX_UNPACKED;
}

bool GPUTexture_IsWindow(const GPUTexture* texture)
{
    return texture != nullptr && texture->d3d != nullptr && (texture->d3d->flags & GPUD3D_WINDOW) != 0;
}

void GPUTexture_RecreateScreenCopy()
{
    if (s_screenCopy != nullptr) {
        // s_screenCopy must still point at the texture during the call: GPUTexture_Free compares
        // against it to let the screen copy pass its colour-target check.
        GPUTexture* old = s_screenCopy;
        GPUTexture_Free(old);
        s_screenCopy = nullptr;
    }
    // At least 1 x 1, since a zero side would make GPUTexture_Create return an empty texture that
    // is no target.
    const int width = Display_GetDesktopWidth() > 1 ? Display_GetDesktopWidth() : 1;
    const int height = Display_GetDesktopHeight() > 1 ? Display_GetDesktopHeight() : 1;
    s_screenCopy = GPUTexture_Create(width, height, 1, GPUTEX_CREATE_TARGET | GPUTEX_CREATE_SCREEN, 6);
    // Built at once rather than at first use; as a target it starts with a GPU copy and no pixels.
    GPUTexture_Ensure(s_screenCopy, false, -1);
}

void GPUTexture_RecreateScreenTextures()
{
    // The old fallback goes first, because creating a new one simply replaces the pointer and
    // would leak it.
    if (s_whiteFallback != nullptr)
        GPUTexture_Free(s_whiteFallback);
    GPUTexture_CreateWhiteFallback();
    GPUTexture_RecreateScreenCopy();
}

void GPUTexture_FreeScreenTextures()
{
    // GPUTexture_Free clears the shared pointers as it frees, so calling this again finds nothing
    // left to do.
    if (s_whiteFallback != nullptr)
        GPUTexture_Free(s_whiteFallback);
    if (s_screenCopy != nullptr)
        GPUTexture_Free(s_screenCopy);
}
