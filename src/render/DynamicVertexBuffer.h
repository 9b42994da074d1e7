// GPU vertex buffers: the ring of dynamic buffers the vertex batch fills,
// and the static buffers of frozen vertex buffers and models. Without a
// device a record gets no buffer, and uploads and releases do nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

struct HostGpuBuffer;

// A GPU vertex buffer: dynamic ones (flags 2) belong to the batch's ring;
// static ones to frozen vertex buffers and models.
struct DynamicVertexBuffer {
    DynamicVertexBuffer* next;
    uint32_t flags;
    HostGpuBuffer* buffer;
    uint32_t format;
    int32_t stride;
    uint32_t writeOffset;
    uint32_t byteSize;
    uint64_t frameStamp;
};
enum : uint32_t { DYNAMIC_VERTEX_BUFFER_DYNAMIC = 2 };

void DynamicVertexBuffer_Init(DynamicVertexBuffer* record);
bool DynamicVertexBuffer_Create(DynamicVertexBuffer* record, uint32_t format, int vertexCount, uint32_t flags);
void DynamicVertexBuffer_Upload(DynamicVertexBuffer* record, const void* data, uint32_t length);
void DynamicVertexBuffer_Release(DynamicVertexBuffer* record);
