// The vertex batch (see VertexBuilder.h).
//
// The staging array's vertex capacity is the byte capacity over the stride
// current when it last grew; it only decides whether a request may join the
// open batch. Every request still grows the array to hold the whole batch.
#include "render/VertexBuilder.h"

#include <cstring>
#include <initializer_list>

#include "console/Console.h"
#include "host/HostGpuDevice.h"
#include "render/BuiltinShaders.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/Shader.h"
#include "render/ShaderProgram.h"
#include "render/VertexFormat.h"
#include "vm/MemoryManager.h"

namespace {

// Limits what may join an open batch, not the size of one request: a larger request still gets a
// batch of its own, and the staging array grows for it. 16384 vertices of the 36-byte fixed format
// come to 589824 bytes, exactly kDynamicBufferBytes.
constexpr int kMaxBatchVertices = 16384;
constexpr uint32_t kDynamicBufferBytes = 0x90000;

// The run of vertices being collected in s_staging. VertexBuilder_AllocVertices opens or extends
// it, VertexBuilder_Flush draws it, and CloseBatch marks it closed by setting kind to -1. The
// other fields mean nothing while kind is -1.
struct Batch {
    int kind = -1;
    GPUTexture* texture = nullptr;
    uint32_t format = 0;
    // Resolved once when the batch opens, so the staging offsets and the later copy into the GPU
    // buffer use the same vertex size.
    int stride = 0;
    int count = 0;
    // Set for strips and fans. Appending a second strip would join it to the first with unwanted
    // primitives, and a second fan would take the first one's centre.
    bool noMerge = true;
};

Batch s_batch;
uint8_t* s_staging = nullptr;
size_t s_byteCapacity = 0;
// Not updated when a batch of another stride opens, so it is a merge limit and no proof of room;
// the byte check in VertexBuilder_AllocVertices is what prevents an overrun.
size_t s_vertexCapacity = 0;

// Head of a singly linked list that ChooseBuffer walks as a ring by returning to the head after
// the last record. Records are added at the tail and freed only by VertexBuilder_ReleaseAll.
DynamicVertexBuffer* s_ring = nullptr;
DynamicVertexBuffer* s_vertexBuilderCurrent = nullptr;
// Must equal the length of the s_ring list, since it bounds the walk in ChooseBuffer to one full
// turn.
int s_ringCount = 0;
// Compared with each buffer's frameStamp: a buffer stamped with the current number has been
// written this frame and is not restarted from offset 0.
uint64_t s_frame = 1;
uint64_t s_requests = 0;
uint64_t s_flushes = 0;
uint64_t s_vertices = 0;
uint64_t s_draws = 0;

// ---- Shaders and input layouts

struct LayoutEntry {
    uint32_t format;
    HostGpuInputLayout* layout;
};
// One table per built-in shader pair, searched linearly. lastHit is an index rather than a
// pointer, so it stays valid when the entries array moves as it grows.
struct InputLayoutCache {
    int lastHit = -1;
    LayoutEntry* entries = nullptr;
    int count = 0;
};

using Signature = VertexSignatureEntry;
const Signature kColourSignature[] = {{VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_COLOR, 0}};
const Signature kTexturedSignature[] = {
    {VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_COLOR, 0}, {VERTEX_USAGE_TEXCOORD, 0}};
const Signature kNormalSignature[] = {
    {VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_NORMAL, 0}, {VERTEX_USAGE_COLOR, 0}, {VERTEX_USAGE_TEXCOORD, 0}};

struct PairInfo {
    const Signature* signature;
    int signatureCount;
};
// Indexed by SHADER_PAIR_ value, so the order of the rows must follow that enumeration. Each
// signature lists the inputs its pair's vertex shader reads.
const PairInfo kPairs[SHADER_PAIR_COUNT] = {
    {kNormalSignature, 4}, {kNormalSignature, 4}, {kColourSignature, 2}, {kTexturedSignature, 3}};

HostGpuShader* s_vertexShaders[SHADER_PAIR_COUNT] = {};
HostGpuShader* s_pixelShaders[SHADER_PAIR_COUNT][SHADER_VARIANT_COUNT] = {};
InputLayoutCache s_caches[SHADER_PAIR_COUNT];
// The fixed formats' layouts, one per vertex shader that reads them (a
// layout here belongs to one vertex shader).
HostGpuInputLayout* s_layout16 = nullptr;
HostGpuInputLayout* s_layout24 = nullptr;
HostGpuInputLayout* s_layout36[2] = {};

// The fixed formats as input elements {usage, index, type, offset}.
const VertexInputElement kFixed16[] = {{VERTEX_USAGE_POSITION, 0, VERTEX_TYPE_FLOAT3, 0},
                                       {VERTEX_USAGE_COLOR, 0, VERTEX_TYPE_COLOUR, 12}};
// Here the position comes last in memory, although the signatures name it first. That works
// because VertexBuilder_BuildInputElements matches on usage and index and takes the offset from
// this table.
const VertexInputElement kFixed24[] = {{VERTEX_USAGE_TEXCOORD, 0, VERTEX_TYPE_FLOAT2, 0},
                                       {VERTEX_USAGE_COLOR, 0, VERTEX_TYPE_COLOUR, 8},
                                       {VERTEX_USAGE_POSITION, 0, VERTEX_TYPE_FLOAT3, 12}};
const VertexInputElement kFixed36[] = {{VERTEX_USAGE_POSITION, 0, VERTEX_TYPE_FLOAT3, 0},
                                       {VERTEX_USAGE_NORMAL, 0, VERTEX_TYPE_FLOAT3, 12},
                                       {VERTEX_USAGE_COLOR, 0, VERTEX_TYPE_COLOUR, 24},
                                       {VERTEX_USAGE_TEXCOORD, 0, VERTEX_TYPE_FLOAT2, 28}};

// Needs the pair's vertex shader to exist already, as the layout is created against it. An unknown
// format yields no elements without counting as an error in VertexBuilder_BuildInputElements, so a
// count of zero is rejected here as well.
HostGpuInputLayout* CreateLayout(uint32_t format, int pair)
{
    if (GR_D3D_Device == nullptr || s_vertexShaders[pair] == nullptr)
        return nullptr;
    HostGpuInputElement elements[VERTEX_MAX_INPUT_ELEMENTS];
    int count = 0;
    const PairInfo& info = kPairs[pair];
    if (!VertexBuilder_BuildInputElements(format, info.signature, info.signatureCount, elements, &count) || count == 0)
        return nullptr;
    return HostGpuInputLayout_Create(GR_D3D_Device, elements, count, s_vertexShaders[pair]);
}

// The layout of a custom format for a built-in vertex shader; a failed
// combination is remembered (as no layout) until the cache is emptied.
HostGpuInputLayout* InputLayoutCache_Get(uint32_t format, int pair)
{
    InputLayoutCache& cache = s_caches[pair];
    if (cache.lastHit >= 0 && cache.entries[cache.lastHit].format == format)
        return cache.entries[cache.lastHit].layout;
    for (int i = 0; i < cache.count; ++i) {
        if (cache.entries[i].format == format) {
            cache.lastHit = i;
            return cache.entries[i].layout;
        }
    }
    HostGpuInputLayout* layout = CreateLayout(format, pair);
    if (layout == nullptr)
        DebugConsole->Output(
            "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    // The array grows by one entry per new format and pair. A null layout is stored too, so the
    // message above appears once per failed combination instead of at each draw, and the layout is
    // not built again each time.
    MemReallocPtr(cache.entries, sizeof(LayoutEntry) * static_cast<size_t>(cache.count + 1), __FILE__, __LINE__);
    cache.entries[cache.count] = {format, layout};
    cache.lastHit = cache.count++;
    return layout;
}

// Without a device the layouts are forgotten rather than released. Resetting the whole cache also
// puts lastHit back to -1, without which InputLayoutCache_Get would read the freed array.
void ReleaseLayoutTable(InputLayoutCache* cache)
{
    for (int i = 0; i < cache->count; ++i) {
        if (cache->entries[i].layout != nullptr && GR_D3D_Device != nullptr)
            HostGpuInputLayout_Release(GR_D3D_Device, cache->entries[i].layout);
    }
    MemFree(cache->entries);
    *cache = InputLayoutCache{};
}

// The pair that draws a custom format: the richest built-in pair whose
// inputs the format gives all of (position and colour, plus texture
// coordinates, plus a normal); -1 when it lacks position or colour.
int PairForUsageMask(uint32_t mask)
{
    constexpr uint32_t kColour = 1u << VERTEX_USAGE_POSITION | 1u << VERTEX_USAGE_COLOR;
    constexpr uint32_t kTextured = kColour | 1u << VERTEX_USAGE_TEXCOORD;
    constexpr uint32_t kNormal = kTextured | 1u << VERTEX_USAGE_NORMAL;
    // The tests run from richest to poorest because each mask contains the next: a format with a
    // normal would also pass the two tests below. One with a normal but no texture coordinates
    // falls through to the colour pair.
    if ((mask & kNormal) == kNormal)
        return D3DStateManager::LightingEnabled() ? SHADER_PAIR_NORMAL_LIT : SHADER_PAIR_NORMAL;
    if ((mask & kTextured) == kTextured)
        return SHADER_PAIR_TEXTURED;
    if ((mask & kColour) == kColour)
        return SHADER_PAIR_COLOUR;
    return -1;
}

// Binds the batch's texture on the stage the current shader samples it on.
void BindBatchTexture(GPUTexture* texture)
{
    const int stage = Shader_BaseTextureStage();
    if (stage >= 0)
        GPUTexture_Bind(stage, texture);
}

// A draw with the current game shader: its shaders, constant buffers and
// its own layout for the format. The built-in shaders' constant buffers use
// the same slots, so they are bound again before the next built-in draw.
void DrawWithProgram(ShaderProgram* program, int topology, int count, uint32_t byteOffset, uint32_t format,
                     HostGpuBuffer* buffer)
{
    // The layout is looked up before any device call, so a program that cannot read the format
    // drops the draw and leaves the bound buffer and shaders as they were.
    HostGpuInputLayout* layout = ShaderProgram_GetInputLayout(program, format);
    if (layout == nullptr) {
        DebugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    HostGpu_SetVertexBuffer(GR_D3D_Device, buffer, static_cast<uint32_t>(VertexBuilder_ResolveStride(format)),
                            byteOffset);
    HostGpu_SetInputLayout(GR_D3D_Device, layout);
    HostGpu_SetShaders(GR_D3D_Device, program->vertexShader, program->pixelShader);
    ShaderProgram_BindConstantBuffers(program);
    D3DStateManager::MarkDirty(D3DDIRTY_CONSTANTS);
    D3DStateManager::Flush(false);
    HostGpu_Draw(GR_D3D_Device, topology, static_cast<uint32_t>(count), 0);
}

// Issues one draw from a GPU buffer, for both flushed batches and VertexBuilder_DrawBuffer. A
// current game shader takes precedence; otherwise the format decides the built-in pair and its
// layout. When no layout can be found the draw is dropped with a console message, and the caller
// is not told.
void Draw(int kind, int count, uint32_t byteOffset, uint32_t format, HostGpuBuffer* buffer)
{
    if (ShaderProgram* program = Shader_CurrentProgram()) {
        const int topology = kind >= PR_POINTLIST && kind <= PR_TRIANGLESTRIP ? kind : PR_POINTLIST;
        DrawWithProgram(program, topology, count, byteOffset, format, buffer);
        return;
    }
    const int stride = VertexBuilder_ResolveStride(format);
    int pair = -1;
    HostGpuInputLayout* layout = nullptr;
    if ((format & VERTEX_FORMAT_CUSTOM_BIT) != 0) {
        const VertexFormat* custom = VertexFormat_Find(format);
        pair = custom != nullptr ? PairForUsageMask(custom->usageMask) : -1;
        if (pair >= 0)
            layout = InputLayoutCache_Get(format, pair);
    } else if (format == VERTEX_FORMAT_COLOUR) {
        pair = SHADER_PAIR_COLOUR;
        layout = s_layout16;
    } else if (format == VERTEX_FORMAT_TEXTURED) {
        pair = SHADER_PAIR_TEXTURED;
        layout = s_layout24;
    } else if (format == VERTEX_FORMAT_NORMAL) {
        const bool lit = D3DStateManager::LightingEnabled();
        pair = lit ? SHADER_PAIR_NORMAL_LIT : SHADER_PAIR_NORMAL;
        layout = s_layout36[lit ? 1 : 0];
    }
    if (layout == nullptr || pair < 0) {
        DebugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    // Fans never reach here (the batch rewrites them); any other unknown
    // kind draws as points.
    const int topology = kind >= PR_POINTLIST && kind <= PR_TRIANGLESTRIP ? kind : PR_POINTLIST;
    // The byte offset goes into the buffer binding, so the draw itself starts at vertex 0.
    HostGpu_SetVertexBuffer(GR_D3D_Device, buffer, static_cast<uint32_t>(stride), byteOffset);
    HostGpu_SetInputLayout(GR_D3D_Device, layout);
    const D3DStateBlock& block = D3DStateManager::Block();
    // Alpha test and fog are compiled into separate pixel shaders; the two flags are combined into
    // the index of the variant, and with both off it is 0.
    const int variant =
        (block.alphaTestEnable ? SHADER_VARIANT_ALPHA_TEST : 0) | (block.fogEnable ? SHADER_VARIANT_FOG : 0);
    HostGpu_SetShaders(GR_D3D_Device, s_vertexShaders[pair], s_pixelShaders[pair][variant]);
    D3DStateManager::Flush(true);
    HostGpu_Draw(GR_D3D_Device, topology, static_cast<uint32_t>(count), 0);
}

// Gives the smallest power of two not below n, and 1 for 0. For example 600000 gives 1048576.
uint64_t NextPowerOfTwo64(uint64_t n)
{
    uint64_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The ring's buffer for a batch of this many bytes, with its write offset
// set; null when none can be had.
DynamicVertexBuffer* ChooseBuffer(uint32_t bytes, int stride)
{
    if (s_vertexBuilderCurrent != nullptr) {
        // Rounds the write offset up to a multiple of the new stride, since the previous batch may
        // have had another. An offset of 100 with stride 24 gives (100 + 23) / 24 * 24 = 120.
        const uint32_t offset = (s_vertexBuilderCurrent->writeOffset + stride - 1) / stride * stride;
        // Added in 64 bits so that a large batch cannot wrap round and seem to fit.
        if (uint64_t{offset} + bytes <= s_vertexBuilderCurrent->byteSize) {
            s_vertexBuilderCurrent->writeOffset = offset;
            return s_vertexBuilderCurrent;
        }
    }
    if (s_ring != nullptr) {
        DynamicVertexBuffer* buffer = s_vertexBuilderCurrent != nullptr && s_vertexBuilderCurrent->next != nullptr
                                          ? s_vertexBuilderCurrent->next
                                          : s_ring;
        // Starts after the current buffer and takes at most one turn. Only a buffer large enough
        // and not written this frame is reused; its offset of 0 makes VertexBuilder_Flush map it
        // with discard.
        for (int i = 0; i < s_ringCount; ++i) {
            s_vertexBuilderCurrent = buffer;
            if (buffer->byteSize >= bytes && buffer->frameStamp < s_frame) {
                buffer->writeOffset = 0;
                return buffer;
            }
            buffer = buffer->next != nullptr ? buffer->next : s_ring;
        }
    }
    DynamicVertexBuffer* record = static_cast<DynamicVertexBuffer*>(MEM_ALLOC(sizeof(DynamicVertexBuffer)));
    DynamicVertexBuffer_Init(record);
    const uint32_t size = bytes > kDynamicBufferBytes ? bytes : kDynamicBufferBytes;
    // The size is passed as whole vertices, so it may fall short of kDynamicBufferBytes: stride 20
    // gives 29491 vertices, or 589820 bytes. The batch still fits, because its own size is a
    // multiple of the stride.
    DynamicVertexBuffer_Create(record, s_batch.format, static_cast<int>(size / static_cast<uint32_t>(stride)),
                               DYNAMIC_VERTEX_BUFFER_DYNAMIC);
    // The record joins the ring even if its GPU buffer could not be made, so
    // VertexBuilder_ReleaseAll frees it in either case.
    DynamicVertexBuffer** link = &s_ring;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = record;
    ++s_ringCount;
    s_vertexBuilderCurrent = record;
    return record->buffer != nullptr ? record : nullptr;
}

void CloseBatch()
{
    s_batch.kind = -1;
    s_batch.count = 0;
    s_batch.noMerge = true;
}

}  // namespace

// Writes elements in signature order, with offsets from the format. The textured signature on
// kFixed24 gives position at 12, colour at 8 and texture coordinates at 0. An input the format
// lacks is left out and the result is still true, so callers must look at the count. False means
// too long a signature or an element type out of range. The out array needs room for
// signatureCount elements.
bool VertexBuilder_BuildInputElements(uint32_t format, const VertexSignatureEntry* signature, int signatureCount,
                                      HostGpuInputElement* out, int* outCount)
{
    const VertexInputElement* source = nullptr;
    int sourceCount = 0;
    if ((format & VERTEX_FORMAT_CUSTOM_BIT) != 0) {
        const VertexFormat* custom = VertexFormat_Find(format);
        if (custom != nullptr && custom->inputElements != nullptr) {
            source = custom->inputElements;
            sourceCount = custom->elementCount;
        }
    } else if (format == VERTEX_FORMAT_COLOUR) {
        source = kFixed16;
        sourceCount = 2;
    } else if (format == VERTEX_FORMAT_TEXTURED) {
        source = kFixed24;
        sourceCount = 3;
    } else if (format == VERTEX_FORMAT_NORMAL) {
        source = kFixed36;
        sourceCount = 4;
    }
    *outCount = 0;
    if (signatureCount > VERTEX_MAX_INPUT_ELEMENTS)
        return false;
    for (int s = 0; s < signatureCount; ++s) {
        for (int e = 0; e < sourceCount; ++e) {
            const VertexInputElement& element = source[e];
            if (element.usage != signature[s].usage || element.semanticIndex != signature[s].index)
                continue;
            if (element.type < VERTEX_TYPE_FLOAT1 || element.type > VERTEX_TYPE_COLOUR)
                return false;
            out[(*outCount)++] = {VertexFormat_UsageName(element.usage), element.semanticIndex,
                                  static_cast<HostGpuElementFormat>(element.type),
                                  static_cast<uint32_t>(element.offset)};
            break;
        }
    }
    return true;
}

// A fixed format's number is its stride in bytes. Anything invalid gives 1 rather than 0, because
// the result is used as a divisor in ChooseBuffer and VertexBuilder_AllocVertices.
int VertexBuilder_ResolveStride(uint32_t format)
{
    if ((format & VERTEX_FORMAT_CUSTOM_BIT) == 0)
        return format > 0 && format < 0x10000 ? static_cast<int>(format) : 1;
    const VertexFormat* custom = VertexFormat_Find(format);
    if (custom == nullptr || custom->stride <= 0) {
        DebugConsole->Output("Invalid vertex format: 0x%x\n", format);
        return 1;
    }
    return custom->stride;
}

// Returns room for count vertices in the staging array, which the caller then fills. The pointer
// holds only until the next call: that call may flush the batch and reuse the space, or move the
// array by growing it. The vertices already count as part of the batch, so any left unwritten must
// be handed back with VertexBuilder_ReturnVertices.
void* VertexBuilder_AllocVertices(int kind, GPUTexture* texture, uint32_t format, int count)
{
    ++s_requests;
    if (count < 0)
        count = 0;
    s_vertices += static_cast<uint64_t>(count);
    // The staging array starts as large as one dynamic buffer, so that the
    // first requests of a run share their batch as later ones do.
    if (s_staging == nullptr) {
        s_byteCapacity = kDynamicBufferBytes;
        s_staging = static_cast<uint8_t*>(MEM_ALLOC(s_byteCapacity));
        s_vertexCapacity = s_byteCapacity / VERTEX_FORMAT_COLOUR;
    }
    // Kept from before the flush below, which sets the count to 0; the growth hint still needs the
    // old length.
    const int c0 = s_batch.count;
    size_t hint;
    // A request joins only if one draw can serve both: same kind, texture and format, and no GPU
    // state change pending, since the vertices already collected belong to the earlier state.
    if (s_batch.kind != -1 && kind == s_batch.kind && texture == s_batch.texture && format == s_batch.format &&
        !s_batch.noMerge && !GPUState_IsDirty() && static_cast<size_t>(c0) + count <= s_vertexCapacity &&
        c0 + count <= kMaxBatchVertices) {
        hint = static_cast<size_t>(c0);
    } else {
        // Called even when no batch is open, because it also passes on pending GPU state before
        // the new batch begins.
        VertexBuilder_Flush();
        s_batch.kind = kind;
        s_batch.texture = texture;
        s_batch.format = format;
        s_batch.stride = VertexBuilder_ResolveStride(format);
        s_batch.count = 0;
        s_batch.noMerge = kind == PR_LINESTRIP || kind == PR_TRIANGLESTRIP || kind == PR_TRIANGLEFAN;
        // Grow so that the whole run of this kind would have fitted, as long
        // as that run stays within one batch's worth of vertices.
        hint = static_cast<size_t>(c0) + count > s_vertexCapacity ? static_cast<size_t>(c0) : 0;
        if (hint + count > static_cast<size_t>(kMaxBatchVertices))
            hint = 0;
    }
    const size_t stride = static_cast<size_t>(s_batch.stride);
    const size_t needed = (hint + static_cast<size_t>(count)) * stride;
    // needed covers the open batch too: a joining request has hint = count.
    const size_t used = static_cast<size_t>(s_batch.count) * stride;
    if (needed > s_byteCapacity) {
        s_byteCapacity = NextPowerOfTwo64(needed);
        MemReallocPtr(s_staging, s_byteCapacity, __FILE__, __LINE__);
        s_vertexCapacity = s_byteCapacity / stride;
    }
    void* vertices = s_staging + used;
    s_batch.count += count;
    return vertices;
}

// Takes vertices off the end of the open batch, so it is meant for the latest request, before
// another one is added. Handing back more than the batch holds empties it but leaves it open.
void VertexBuilder_ReturnVertices(int count)
{
    if (count <= 0 || s_batch.kind == -1)
        return;
    s_batch.count = count < s_batch.count ? s_batch.count - count : 0;
}

// Draws the open batch and closes it, then passes on pending GPU state. The state comes second so
// that changes made after the vertices were collected do not affect them. The batch is closed even
// when nothing could be drawn, so its vertices are not tried again.
void VertexBuilder_Flush()
{
    ++s_flushes;
    if (s_batch.kind == -1) {
        GPUState_Flush();
        return;
    }
    int drawKind = s_batch.kind;
    int drawCount = s_batch.count;
    if (drawKind == PR_TRIANGLEFAN) {
        drawKind = PR_TRIANGLELIST;
        // Each vertex after the second adds a triangle: a fan of 5 becomes 3 triangles, or 9
        // vertices. Fewer than 3 draw nothing.
        drawCount = s_batch.count >= 3 ? (s_batch.count - 2) * 3 : 0;
    }
    const int stride = s_batch.stride;
    const uint64_t bytes = static_cast<uint64_t>(drawCount) * static_cast<uint64_t>(stride);
    // Buffer sizes and offsets are 32-bit, so a batch beyond that range is skipped before the cast
    // below.
    if (drawCount > 0 && GR_D3D_Device != nullptr && bytes <= 0xFFFFFFFFu) {
        DynamicVertexBuffer* buffer = ChooseBuffer(static_cast<uint32_t>(bytes), stride);
        uint8_t* mapped = nullptr;
        if (buffer != nullptr)
            mapped = static_cast<uint8_t*>(
                HostGpu_Map(GR_D3D_Device, buffer->buffer,
                            buffer->writeOffset != 0 ? HOSTGPU_MAP_WRITE_NO_OVERWRITE : HOSTGPU_MAP_WRITE_DISCARD));
        // A buffer that cannot be mapped skips the batch.
        if (mapped != nullptr) {
            buffer->frameStamp = s_frame;
            uint8_t* out = mapped + buffer->writeOffset;
            if (s_batch.kind == PR_TRIANGLEFAN) {
                const size_t vertex = static_cast<size_t>(stride);
                // Each triangle is the fan's first vertex followed by vertices i and i + 1. For 5
                // vertices this writes 0 1 2, 0 2 3 and 0 3 4, matching the count worked out
                // above.
                for (int i = 1; i + 1 < s_batch.count; ++i) {
                    memcpy(out, s_staging, vertex);
                    memcpy(out + vertex, s_staging + i * vertex, vertex * 2);
                    out += vertex * 3;
                }
            } else {
                memcpy(out, s_staging, bytes);
            }
            HostGpu_Unmap(GR_D3D_Device, buffer->buffer);
            BindBatchTexture(s_batch.texture);
            Draw(drawKind, drawCount, buffer->writeOffset, s_batch.format, buffer->buffer);
            // Advanced only after the draw, which needs the offset where this batch starts.
            buffer->writeOffset += static_cast<uint32_t>(bytes);
            ++s_draws;
        }
    }
    CloseBatch();
    GPUState_Flush();
}

int VertexBuilder_MaxBatchVertices()
{
    return kMaxBatchVertices;
}

int VertexBuilder_DynamicBufferBytes()
{
    return static_cast<int>(kDynamicBufferBytes);
}

// Draws from a buffer the caller owns, without copying. The open batch is flushed first to keep
// the drawing order, and this happens even if the call then returns 0 for a fan or a missing GPU
// buffer. A null record returns before the flush.
int VertexBuilder_DrawBuffer(int kind, int count, uint32_t byteOffset, uint32_t format, GPUTexture* texture,
                             DynamicVertexBuffer* record)
{
    if (record == nullptr)
        return 0;
    VertexBuilder_Flush();
    if (GR_D3D_Device == nullptr || record->buffer == nullptr || kind == PR_TRIANGLEFAN)
        return 0;
    BindBatchTexture(texture);
    Draw(kind, count, byteOffset, format, record->buffer);
    ++s_draws;
    return 1;
}

// Makes the ring's buffers eligible for reuse, as their stamps are now older than the frame. An
// open batch is dropped without being drawn, so flush before calling this.
void VertexBuilder_NewFrame()
{
    ++s_frame;
    CloseBatch();
}

// Vertex shaders are made before the fixed layouts because CreateLayout needs them. Everything
// from an earlier call is released first, including the ring's buffers, and with no device it all
// stays null.
void VertexBuilder_CreateBuiltinShaders()
{
    VertexBuilder_ReleaseAll();
    if (GR_D3D_Device == nullptr)
        return;
    for (int pair = 0; pair < SHADER_PAIR_COUNT; ++pair) {
        s_vertexShaders[pair] =
            HostGpuShader_Create(GR_D3D_Device, HOSTGPU_VERTEX_STAGE, BuiltinShaders_VertexSource(pair));
        D3D_CheckResult(s_vertexShaders[pair] != nullptr ? HOSTGPU_OK : HOSTGPU_FAIL, "", __FILE__, __LINE__);
    }
    for (int pair = 0; pair < SHADER_PAIR_COUNT; ++pair) {
        for (int variant = 0; variant < SHADER_VARIANT_COUNT; ++variant) {
            HostGpuShader*& shader = s_pixelShaders[pair][variant];
            shader =
                HostGpuShader_Create(GR_D3D_Device, HOSTGPU_PIXEL_STAGE, BuiltinShaders_PixelSource(pair, variant));
            D3D_CheckResult(shader != nullptr ? HOSTGPU_OK : HOSTGPU_FAIL, "", __FILE__, __LINE__);
        }
    }
    struct {
        HostGpuInputLayout** layout;
        uint32_t format;
        int pair;
    } const fixed[] = {{&s_layout16, VERTEX_FORMAT_COLOUR, SHADER_PAIR_COLOUR},
                       {&s_layout24, VERTEX_FORMAT_TEXTURED, SHADER_PAIR_TEXTURED},
                       {&s_layout36[0], VERTEX_FORMAT_NORMAL, SHADER_PAIR_NORMAL},
                       {&s_layout36[1], VERTEX_FORMAT_NORMAL, SHADER_PAIR_NORMAL_LIT}};
    for (const auto& entry : fixed) {
        *entry.layout = CreateLayout(entry.format, entry.pair);
        D3D_CheckResult(*entry.layout != nullptr ? HOSTGPU_OK : HOSTGPU_FAIL, "GR_D3D_Device->CreateInputLayout",
                        __FILE__, __LINE__);
    }
}

// Frees the ring, the layouts and the built-in shaders, and resets each pointer so a second call
// does no harm. The staging array and the open batch are kept; ChooseBuffer makes new buffers when
// next needed. With no device, layout and shader handles are only cleared.
void VertexBuilder_ReleaseAll()
{
    while (s_ring != nullptr) {
        DynamicVertexBuffer* next = s_ring->next;
        DynamicVertexBuffer_Release(s_ring);
        MemFree(s_ring);
        s_ring = next;
    }
    s_vertexBuilderCurrent = nullptr;
    s_ringCount = 0;
    for (HostGpuInputLayout** layout : {&s_layout16, &s_layout24, &s_layout36[0], &s_layout36[1]}) {
        if (*layout != nullptr && GR_D3D_Device != nullptr)
            HostGpuInputLayout_Release(GR_D3D_Device, *layout);
        *layout = nullptr;
    }
    for (InputLayoutCache& cache : s_caches)
        ReleaseLayoutTable(&cache);
    for (int pair = 0; pair < SHADER_PAIR_COUNT; ++pair) {
        if (GR_D3D_Device != nullptr) {
            HostGpuShader_Release(GR_D3D_Device, s_vertexShaders[pair]);
            for (HostGpuShader* shader : s_pixelShaders[pair])
                HostGpuShader_Release(GR_D3D_Device, shader);
        }
        s_vertexShaders[pair] = nullptr;
        for (HostGpuShader*& shader : s_pixelShaders[pair])
            shader = nullptr;
    }
}

// Bits 1 and 2 must both be set: a mask of 7 passes, a mask of 2 does not.
bool VertexBuilder_FormatSupported(uint32_t usageMask)
{
    return (usageMask & 6) == 6;
}

// A fan is turned into a triangle list only while VertexBuilder_Flush copies it, a step that
// VertexBuilder_DrawBuffer does not have.
bool VertexBuilder_CanDrawFrozen(int kind)
{
    return kind != PR_TRIANGLEFAN;
}

bool VertexBuilder_KeepsFrozenBuffers()
{
    return true;
}

// The vertex total counts vertices as requested; those handed back later are not subtracted.
VertexBuilderStats VertexBuilder_GetStats()
{
    return {s_requests, s_vertices, s_draws, s_ringCount, s_flushes};
}

// Gives a view of the staging array, not a copy, so it is good only until the next request or
// flush. With no open batch it returns null and a count of 0.
const void* VertexBuilder_OpenVertices(int* count)
{
    *count = s_batch.kind != -1 ? s_batch.count : 0;
    return s_batch.kind != -1 ? s_staging : nullptr;
}

// The batch holds a plain pointer to its texture, so call this while the texture still exists: the
// flush binds it one last time.
void VertexBuilder_ForgetTexture(GPUTexture* texture)
{
    if (s_batch.kind != -1 && s_batch.texture == texture)
        VertexBuilder_Flush();
}
