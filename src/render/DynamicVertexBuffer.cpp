// GPU vertex buffers (see DynamicVertexBuffer.h).
#include "render/DynamicVertexBuffer.h"

#include <cstring>

#include "host/HostGpuDevice.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/VertexBuilder.h"
#include "vm/MemoryManager.h"

// Keeps a GPU vertex buffer together with its format, stride and size in a record that the caller
// owns. Init zeroes the record, including its next link, so it must not run on one still linked or
// holding a buffer. Create then sizes the buffer, Upload replaces its whole contents, and Release
// drops it.
void DynamicVertexBuffer_Init(DynamicVertexBuffer* record)
{
    memset(record, 0, sizeof *record);
}

bool DynamicVertexBuffer_Create(DynamicVertexBuffer* record, uint32_t format, int vertexCount, uint32_t flags)
{
    const int stride = VertexBuilder_ResolveStride(format);
    record->format = format;
    record->stride = stride;
    record->flags = flags;
    // A count of 0 or less gives size 0 and no buffer, rather than wrapping to a huge unsigned
    // size.
    record->byteSize = vertexCount > 0 ? static_cast<uint32_t>(vertexCount) * static_cast<uint32_t>(stride) : 0;
    // The old pointer is overwritten without a release, so call Release before creating again.
    record->buffer = nullptr;
    if (GR_D3D_Device == nullptr || record->byteSize == 0)
        return true;
    D3D_CheckResult(HostGpuBuffer_Create(GR_D3D_Device, HOSTGPU_VERTEX_BUFFER, record->byteSize,
                                         (flags & DYNAMIC_VERTEX_BUFFER_DYNAMIC) != 0, nullptr, &record->buffer),
                    "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    return true;
}

void DynamicVertexBuffer_Upload(DynamicVertexBuffer* record, const void* data, uint32_t length)
{
    if (record->buffer == nullptr || GR_D3D_Device == nullptr || data == nullptr)
        return;
    if (length >= record->byteSize) {
        HostGpu_UpdateBuffer(GR_D3D_Device, record->buffer, data);
        return;
    }
    // The device writes whole buffers: pad the rest with zeros.
    uint8_t* whole = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(record->byteSize));
    // With byteSize 2400 and length 240, the other 2160 bytes go up as zeros, replacing earlier
    // contents.
    memcpy(whole, data, length);
    HostGpu_UpdateBuffer(GR_D3D_Device, record->buffer, whole);
    MemFree(whole);
}

void DynamicVertexBuffer_Release(DynamicVertexBuffer* record)
{
    if (record->buffer != nullptr && GR_D3D_Device != nullptr)
        HostGpuBuffer_Release(GR_D3D_Device, record->buffer);
    record->buffer = nullptr;
}
