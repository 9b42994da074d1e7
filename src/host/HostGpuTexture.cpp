// GPU textures of the device stand-in (see HostGpuTexture.h): GL textures
// with rows top first, multisampled targets as GL multisample textures,
// staging textures as CPU memory filled by glReadPixels, and the record of
// the window's own framebuffer, whose rows run bottom first.
#include "host/HostGpuTexture.h"

#include <cstring>
#include <utility>

#include "console/Console.h"
#include "host/HostGpuGL.h"
#include "vm/MemoryManager.h"

namespace {

// Storage format, then the layout and type of the caller's pixels. HostGpuTexture_Create and
// HostGpu_UpdateTexture take all three from the same table, so an upload always matches the
// storage it goes into.
struct GLFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

// An internal format of 0 marks a format with no GL counterpart. DescriptionValid and
// HostGpu_CheckMultisampleQualityLevels test for it, so a new enum value stays refused until it
// has a case here.
GLFormat FormatOf(HostGpuFormat format)
{
    switch (format) {
    case HOSTGPU_FORMAT_RGBA8:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case HOSTGPU_FORMAT_B5G6R5:
        // GL puts the first component of a 5_6_5 pixel in the highest bits, so GL_RGB leaves red
        // in bits 11-15 and blue in bits 0-4, the order HOSTGPU_FORMAT_B5G6R5 asks for.
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case HOSTGPU_FORMAT_D24S8:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    default:
        return {0, 0, 0};
    }
}

// Counts levels down to 1x1 by halving the larger side: 256x64 takes eight halvings, so 9 levels;
// 5x3 goes 5, 2, 1, so 3 levels.
int FullChain(int width, int height)
{
    int levels = 1;
    int size = width > height ? width : height;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Runs before HostGpuTexture_Create allocates or calls GL, so a refused description leaves nothing
// to undo. The size test comes first, which means FullChain sees only positive sizes.
bool DescriptionValid(HostGpuDevice* device, const HostGpuTextureDesc& d)
{
    if (d.width < 1 || d.height < 1 || d.width > HostGpu_MaxTextureSize(device) ||
        d.height > HostGpu_MaxTextureSize(device))
        return false;
    // A staging texture gets no GL storage, so the rules below do not apply to it. RGBA8 is
    // required because its memory, its read-back and its mapped pitch all count 4 bytes per pixel.
    if (d.staging)
        return d.format == HOSTGPU_FORMAT_RGBA8 && d.mipLevels == 1 && d.samples == 1 && d.bind == 0;
    if (FormatOf(d.format).internal == 0 || d.mipLevels < 1 || d.mipLevels > FullChain(d.width, d.height))
        return false;
    const bool depth = d.format == HOSTGPU_FORMAT_D24S8;
    if (depth && (d.bind & (HOSTGPU_BIND_RENDER_TARGET | HOSTGPU_BIND_SHADER_RESOURCE)) != 0)
        return false;
    if (!depth && (d.bind & HOSTGPU_BIND_DEPTH_STENCIL) != 0)
        return false;
    if (d.samples < 1)
        return false;
    if (d.samples > 1) {
        // A GL multisample texture has a single level, and here it can only be drawn into and
        // resolved, so sampling it in a shader is refused.
        const bool target = (d.bind & (HOSTGPU_BIND_RENDER_TARGET | HOSTGPU_BIND_DEPTH_STENCIL)) != 0;
        if (!target || (d.bind & HOSTGPU_BIND_SHADER_RESOURCE) != 0 || d.mipLevels != 1 ||
            HostGpu_CheckMultisampleQualityLevels(device, d.format, d.samples) == 0)
            return false;
    }
    return true;
}

}  // namespace

// HostGpu_UpdateTexture divides the row pitch by this size, so a format that can be uploaded must
// not return 0 here.
int HostGpu_FormatBytes(HostGpuFormat format)
{
    switch (format) {
    case HOSTGPU_FORMAT_RGBA8:
    case HOSTGPU_FORMAT_D24S8:
        return 4;
    case HOSTGPU_FORMAT_B5G6R5:
        return 2;
    default:
        return 0;
    }
}

HostGpuResult HostGpuTexture_Create(HostGpuDevice* device, const HostGpuTextureDesc& desc, HostGpuTexture** out)
{
    *out = nullptr;
    if (device == nullptr || !DescriptionValid(device, desc))
        return HOSTGPU_INVALID_ARG;
    // The cleared memory matters: a zero name, ownFbo, staging pointer and window flag each mean
    // "has none" to the other functions, and each kind of texture sets only the fields it uses.
    HostGpuTexture* texture = static_cast<HostGpuTexture*>(MEM_ALLOC_CLEAR(sizeof(HostGpuTexture)));
    texture->desc = desc;
    // Staging textures leave here with name 0, before any GL call. That zero name later keeps them
    // out of uploads and copies.
    if (desc.staging) {
        texture->staging = static_cast<uint8_t*>(
            MEM_ALLOC_CLEAR(static_cast<size_t>(desc.width) * static_cast<size_t>(desc.height) * 4));
        *out = texture;
        return HOSTGPU_OK;
    }
    const GLFormat format = FormatOf(desc.format);
    // Set before the first bind, because GL fixes what kind of texture a name is when it is first
    // bound.
    texture->target = desc.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    GL(GenTextures)(1, &texture->name);
    HostGpu_BindForEdit(device, texture);
    if (desc.samples > 1) {
        // GL_TRUE asks for fixed sample locations. GL wants that setting equal across the
        // attachments of a framebuffer, so a colour and a depth target made here can be paired.
        GL(TexImage2DMultisample)(GL_TEXTURE_2D_MULTISAMPLE, desc.samples, static_cast<GLenum>(format.internal),
                                  desc.width, desc.height, GL_TRUE);
    } else {
        int w = desc.width;
        int h = desc.height;
        for (int level = 0; level < desc.mipLevels; ++level) {
            // The null pointer reserves storage with undefined contents; HostGpu_UpdateTexture
            // fills it later. An 8x2 texture with 4 levels gets 8x2, 4x1, 2x1 and 1x1, the same
            // sizes the upload works out by shifting.
            GL(TexImage2D)(GL_TEXTURE_2D, level, format.internal, w, h, 0, format.format, format.type, nullptr);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        // Complete with the levels it has, and sampled sensibly before a
        // sampler state is bound.
        GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, desc.mipLevels - 1);
        GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          desc.mipLevels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    *out = texture;
    return HOSTGPU_OK;
}

HostGpuResult HostGpuTexture_CreateWindowTarget(HostGpuDevice* device, int32_t width, int32_t height,
                                                HostGpuTexture** out)
{
    *out = nullptr;
    if (device == nullptr || width < 1 || height < 1)
        return HOSTGPU_INVALID_ARG;
    // Only a record is made, with no GL call. Its name stays 0 like a staging texture's, so code
    // that accepts the window has to test the window flag as well as the name.
    HostGpuTexture* texture = static_cast<HostGpuTexture*>(MEM_ALLOC_CLEAR(sizeof(HostGpuTexture)));
    texture->desc.width = width;
    texture->desc.height = height;
    texture->desc.mipLevels = 1;
    texture->desc.format = HOSTGPU_FORMAT_RGBA8;
    texture->desc.samples = 1;
    texture->desc.bind = HOSTGPU_BIND_RENDER_TARGET;
    texture->target = GL_TEXTURE_2D;
    texture->window = true;
    *out = texture;
    return HOSTGPU_OK;
}

void HostGpuTexture_Release(HostGpuDevice* device, HostGpuTexture* texture)
{
    if (texture == nullptr)
        return;
    // The window's framebuffer 0 is not a GL object that can be deleted, so only the binding slots
    // are cleared.
    if (device != nullptr && texture->window)
        HostGpu_ForgetTexture(device, texture);
    if (device != nullptr && texture->name != 0) {
        // Comes before the deletes, so that no slot keeps a pointer to the freed record or a GL
        // name that GL may hand out again.
        HostGpu_ForgetTexture(device, texture);
        if (texture->ownFbo != 0)
            GL(DeleteFramebuffers)(1, &texture->ownFbo);
        GL(DeleteTextures)(1, &texture->name);
    }
    MemFree(texture->staging);
    MemFree(texture);
}

const HostGpuTextureDesc& HostGpuTexture_GetDesc(const HostGpuTexture* texture)
{
    return texture->desc;
}

void HostGpu_UpdateTexture(HostGpuDevice* device, HostGpuTexture* texture, int level, const HostGpuBox* box,
                           const void* pixels, int rowPitch)
{
    const HostGpuTextureDesc& d = texture->desc;
    // Only level 0 takes this path; for another level the window's zero name makes the test below
    // return.
    if (texture->window && level == 0 && pixels != nullptr) {
        // The window's pixels are written through a texture of the box's
        // size copied into it.
        const HostGpuBox b = box != nullptr ? *box : HostGpuBox{0, 0, d.width, d.height};
        // Takes over the window's format and single sample, which HostGpu_CopyRegion needs to
        // match. The scratch record has no window flag, so the nested update takes the ordinary
        // upload path.
        HostGpuTextureDesc scratchDesc = d;
        scratchDesc.width = b.right - b.left;
        scratchDesc.height = b.bottom - b.top;
        HostGpuTexture* scratch = nullptr;
        // An empty or reversed box is caught by the create call: left 10 and right 10 give width
        // 0, which DescriptionValid refuses.
        if (b.left < 0 || b.top < 0 || b.right > d.width || b.bottom > d.height ||
            HostGpuTexture_Create(device, scratchDesc, &scratch) < 0)
            return;
        HostGpu_UpdateTexture(device, scratch, 0, nullptr, pixels, rowPitch);
        HostGpu_CopyRegion(device, texture, b.left, b.top, scratch, {0, 0, scratchDesc.width, scratchDesc.height});
        HostGpuTexture_Release(device, scratch);
        return;
    }
    if (texture->name == 0 || d.samples > 1 || level < 0 || level >= d.mipLevels || pixels == nullptr)
        return;
    // A side stops at 1 once the shift reaches zero: level 2 of an 8x2 texture is 2x1. The level
    // was checked above, so the shift stays in range.
    const int levelWidth = d.width >> level > 0 ? d.width >> level : 1;
    const int levelHeight = d.height >> level > 0 ? d.height >> level : 1;
    HostGpuBox whole = {0, 0, levelWidth, levelHeight};
    const HostGpuBox& b = box != nullptr ? *box : whole;
    if (b.left < 0 || b.top < 0 || b.right > levelWidth || b.bottom > levelHeight || b.left >= b.right ||
        b.top >= b.bottom)
        return;
    const int bytes = HostGpu_FormatBytes(d.format);
    // GL takes the row length in pixels, so the pitch must be a whole number of them. A 5 pixel
    // wide RGB565 box with a pitch of 12 bytes passes and gives a row length of 6.
    if (rowPitch < (b.right - b.left) * bytes || rowPitch % bytes != 0)
        return;
    const GLFormat format = FormatOf(d.format);
    HostGpu_BindForEdit(device, texture);
    // With GL's default alignment of 4, a 10 byte row of five RGB565 pixels would be read as 12
    // bytes and the rows would slant.
    GL(PixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    GL(PixelStorei)(GL_UNPACK_ROW_LENGTH, rowPitch / bytes);
    GL(TexSubImage2D)(GL_TEXTURE_2D, level, b.left, b.top, b.right - b.left, b.bottom - b.top, format.format,
                      format.type, pixels);
    // Row length is context state; left set, it would skew later uploads that expect tightly
    // packed rows.
    GL(PixelStorei)(GL_UNPACK_ROW_LENGTH, 0);
}

uint32_t HostGpu_CheckMultisampleQualityLevels(HostGpuDevice* device, HostGpuFormat format, int samples)
{
    if (device == nullptr || FormatOf(format).internal == 0 || samples < 1)
        return 0;
    if (samples == 1)
        return 1;
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4 and is
    // refused.
    if ((samples & (samples - 1)) != 0 || samples > 16)
        return 0;
    return samples <= HostGpu_MaxSamples(device) ? 1 : 0;
}

void HostGpu_ResolveSubresource(HostGpuDevice* device, HostGpuTexture* destination, HostGpuTexture* source)
{
    // GL resolves a multisampled blit only between equal rectangles and matching formats, so a
    // mismatch returns without touching the destination.
    if (source == nullptr || destination == nullptr || source->desc.samples <= 1 || destination->desc.samples != 1 ||
        source->desc.width != destination->desc.width || source->desc.height != destination->desc.height ||
        source->desc.format != destination->desc.format || source->desc.format == HOSTGPU_FORMAT_D24S8)
        return;
    // Both framebuffers are made before either is bound, since making the second would bind the
    // current targets again and undo the first binding.
    HostGpu_EnsureOwnFramebuffer(device, source);
    HostGpu_EnsureOwnFramebuffer(device, destination);
    GL(BindFramebuffer)(GL_READ_FRAMEBUFFER, source->ownFbo);
    GL(BindFramebuffer)(GL_DRAW_FRAMEBUFFER, destination->ownFbo);
    // The scissor test clips a blit, so a rectangle left on by the last draw would cut the resolve
    // short.
    HostGpu_BeginClear(device);
    const int w = source->desc.width;
    const int h = source->desc.height;
    // Blitting from a multisampled to a single-sampled framebuffer is what combines the samples.
    GL(BlitFramebuffer)(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    HostGpu_EndClear(device);
    HostGpu_RestoreFramebuffer(device);
}

namespace {

// The rows of the window's drawing area.
int WindowRows(const HostGpuDevice* device, const HostGpuTexture* window)
{
    int width = 0;
    int height = 0;
    // GL counts rows from the bottom of the real drawing area, so the recorded height would shift
    // every row after a window resize that the swap chain has not followed yet.
    HostGpu_WindowDrawableSize(device, window, &width, &height);
    return height;
}

// The GL row of a target's row edge (rows top first): the window's rows
// run bottom first.
int GLRowEdge(const HostGpuDevice* device, const HostGpuTexture* texture, int edge)
{
    // In a window of 600 rows, edge 0 becomes 600 and edge 100 becomes 500; a texture's edge 100
    // stays 100.
    return texture->window ? WindowRows(device, texture) - edge : edge;
}

bool Copyable(const HostGpuTexture* texture)
{
    // Depth is left out because the copies move the colour buffer only.
    return texture != nullptr && (texture->name != 0 || texture->window) && texture->desc.samples == 1 &&
           texture->desc.format != HOSTGPU_FORMAT_D24S8;
}

}  // namespace

void HostGpu_CopyRegion(HostGpuDevice* device, HostGpuTexture* destination, int32_t x, int32_t y,
                        HostGpuTexture* source, const HostGpuBox& box)
{
    // Copying a texture onto itself is refused, as GL leaves overlapping blits within one buffer
    // undefined.
    if (!Copyable(source) || !Copyable(destination) || source == destination ||
        source->desc.format != destination->desc.format)
        return;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // The box is not clipped: one that sticks out of either side drops the whole copy, unlike
    // HostGpu_CopyToStaging.
    if (box.left < 0 || box.top < 0 || width < 1 || height < 1 || box.right > source->desc.width ||
        box.bottom > source->desc.height || x < 0 || y < 0 || x + width > destination->desc.width ||
        y + height > destination->desc.height)
        return;
    HostGpu_EnsureOwnFramebuffer(device, source);
    HostGpu_EnsureOwnFramebuffer(device, destination);
    HostGpu_BindOwnFramebuffer(device, source, GL_READ_FRAMEBUFFER);
    HostGpu_BindOwnFramebuffer(device, destination, GL_DRAW_FRAMEBUFFER);
    // Keeps the scissor from clipping the blit. For example, rows 0 to 50 of a texture copied to y
    // 100 of a 600 row window go from edges 0 and 50 to edges 500 and 450, so the top row stays on
    // top.
    HostGpu_BeginClear(device);
    // Edges given the other way round turn the rows over where one side
    // is the window.
    GL(BlitFramebuffer)(box.left, GLRowEdge(device, source, box.top), box.right, GLRowEdge(device, source, box.bottom),
                        x, GLRowEdge(device, destination, y), x + width, GLRowEdge(device, destination, y + height),
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    HostGpu_EndClear(device);
    HostGpu_RestoreFramebuffer(device);
}

void HostGpu_CopyToStaging(HostGpuDevice* device, HostGpuTexture* staging, HostGpuTexture* source,
                           const HostGpuBox& box)
{
    if (staging == nullptr || staging->staging == nullptr || source == nullptr ||
        (source->name == 0 && !source->window) || source->desc.samples != 1 ||
        source->desc.format == HOSTGPU_FORMAT_D24S8)
        return;
    // The box is clipped to the source, then to the staging size. What remains still lands at (0,
    // 0): a box from -10 to 50 gives 50 columns starting at staging column 0, not 10.
    int left = box.left > 0 ? box.left : 0;
    int top = box.top > 0 ? box.top : 0;
    int right = box.right < source->desc.width ? box.right : source->desc.width;
    int bottom = box.bottom < source->desc.height ? box.bottom : source->desc.height;
    if (right - left > staging->desc.width)
        right = left + staging->desc.width;
    if (bottom - top > staging->desc.height)
        bottom = top + staging->desc.height;
    if (right <= left || bottom <= top)
        return;
    HostGpu_BindOwnFramebuffer(device, source, GL_READ_FRAMEBUFFER);
    GL(PixelStorei)(GL_PACK_ALIGNMENT, 4);
    // Rows are spaced by the full staging width even when the box is narrower, which is the pitch
    // HostGpu_MapStaging reports.
    GL(PixelStorei)(GL_PACK_ROW_LENGTH, staging->desc.width);
    const int rows = bottom - top;
    // glReadPixels starts at the lowest GL row. For rows 100 to 150 of a 600 row window that is
    // row 450, and the first row it returns is picture row 149.
    const int readTop = source->window ? WindowRows(device, source) - bottom : top;
    GL(ReadPixels)(left, readTop, right - left, rows, GL_RGBA, GL_UNSIGNED_BYTE, staging->staging);
    GL(PixelStorei)(GL_PACK_ROW_LENGTH, 0);
    HostGpu_RestoreFramebuffer(device);
    if (source->window) {
        // The window's rows came bottom first.
        const size_t pitch = static_cast<size_t>(staging->desc.width) * 4;
        const size_t bytes = static_cast<size_t>(right - left) * 4;
        // Swaps outer pairs inward, so with 5 rows 0 and 4 change places, then 1 and 3, and row 2
        // stays. Only the copied width is swapped; the rest of each staging row is left alone.
        for (int row = 0; row < rows / 2; ++row) {
            uint8_t* upper = staging->staging + static_cast<size_t>(row) * pitch;
            uint8_t* lower = staging->staging + static_cast<size_t>(rows - 1 - row) * pitch;
            for (size_t i = 0; i < bytes; ++i)
                std::swap(upper[i], lower[i]);
        }
    }
}

bool HostGpu_MapStaging(HostGpuDevice*, HostGpuTexture* staging, HostGpuMapped* mapped)
{
    if (staging == nullptr || staging->staging == nullptr)
        return false;
    // Hands out the texture's own memory, not a copy: a later HostGpu_CopyToStaging changes what
    // the caller sees, and HostGpuTexture_Release ends the pointer's life.
    mapped->data = staging->staging;
    mapped->rowPitch = staging->desc.width * 4;
    return true;
}
