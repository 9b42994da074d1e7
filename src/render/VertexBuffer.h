// Vertex buffers: geometry a script builds vertex by vertex in a vertex
// format (VertexFormat.h) and submits with a primitive kind and a texture.
//
// A buffer's id is its slot in the buffer table (32 slots when first
// needed, doubled when full; a deleted buffer's slot is the next one
// taken). Between Begin and End a buffer is being written in one format;
// after End its contents are in that format and can be submitted any number
// of times, or frozen once into a static GPU copy that draws with one call.
// A frozen buffer keeps its bytes, so the GPU copy can be made again after
// the device was lost.
//
// Submitted contents go through the vertex batch (VertexBuilder.h) in
// pieces the batch can take; strips and fans are split with the vertices
// they share repeated, so no primitive is lost and strips keep their
// winding.
//
// Main thread only.
#pragma once

#include <cstdint>

struct DynamicVertexBuffer;
struct GPUTexture;

constexpr int64_t VERTEX_BUFFER_NO_FORMAT = -1;

struct VertexBuffer {
    uint8_t* storage;
    uint32_t capacity;
    uint32_t writePosition;
    int32_t cursor;        // fast writers: elements of the current vertex
    int32_t elementCount;  // of the format being written
    uint32_t writtenBits;  // validating writers: elements of the current vertex
    int32_t vertexCount;
    bool frozen;
    int64_t writingFormat;   // between Begin and End, else -1
    int64_t contentsFormat;  // after the first End, else -1
    DynamicVertexBuffer* frozenCopy;
};

// A new buffer of size zeroed bytes in the first free slot; its id.
int32_t VertexBuffer_Create(uint32_t size);
// The buffer of an id, or null for an id outside the table or a free slot.
VertexBuffer* VertexBuffer_Get(int32_t index);
// Frees the buffer and empties its slot.
void VertexBuffer_Delete(int32_t index);

// Begin and End report misuse (an unknown format, a bad or frozen buffer,
// a vertex left half written) as run-time errors and change nothing then.
void VertexBuffer_Begin(int32_t index, int64_t format);
void VertexBuffer_End(int32_t index);
// Copies the contents into a static GPU buffer; the bytes stay.
void VertexBuffer_Freeze(VertexBuffer* buffer);

// Room for one more vertex of stride bytes at the write position, growing
// the storage by half plus the vertex.
void VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t stride);

// Draws the contents as a primitive of kind 1-6 with the texture: a frozen
// buffer from its GPU copy (made again when the device lost it), others
// through the vertex batch in pieces. The caller has checked the kind and
// that the contents are complete.
void VertexBuffer_Submit(VertexBuffer* buffer, int kind, GPUTexture* texture);

// Every GPU copy goes (device loss and shutdown); the bytes stay.
void VertexBuffer_ReleaseAllFrozen();
// Frees every buffer and the table.
void VertexBuffer_FreeAll();
