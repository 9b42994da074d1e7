// The vertex batch: the one road by which every drawing path reaches the GPU.
//
// Usage:
//     // room for 6 vertices of a triangle list with this texture, 24-byte format
//     Vertex24* v = static_cast<Vertex24*>(
//         VertexBuilder_AllocVertices(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEXTURED, 6));
//     v[0] = {u, v, colour, x, y, z}; ... // write all 6 before the next call into the batch
//     VertexBuilder_Flush();              // only when something the batch depends on changes
//
// A request joins the open batch when its kind, texture (by identity) and
// format value equal the batch's, the render-state cache has nothing
// waiting, the batch's kind is a list kind (point, line or triangle list)
// and the batch stays within 16384 vertices; otherwise the open batch is
// drawn first. (A single larger request is drawn alone: callers with long
// runs split them by VertexBuilder_MaxBatchVertices.)
// Strips and fans always draw alone; a fan is drawn as a triangle list
// (first, i, i + 1). Whoever changes what a batch depends on without going
// through the render-state cache (matrices, targets, viewports, texture
// stages, clears, read-back) calls VertexBuilder_Flush first.
//
// Format values: the fixed strides 16 {x, y, z, colour}, 24 {u, v, colour,
// x, y, z} and 36 {x, y, z, nx, ny, nz, colour, u, v}, or a custom format id
// (VertexFormat.h). Colours are 0xAABBGGRR (bytes red, green, blue, alpha).
//
// Batches go into dynamic vertex buffers of at least 0x90000 bytes, filled
// front to back with no-overwrite maps; a buffer is discarded and refilled
// from the start only in a later frame than its last use. Nothing is
// allocated per request once the staging array has grown.
//
// Main thread only; the pointer returned by VertexBuilder_AllocVertices is
// valid until the next call into the batch.
#pragma once

#include <cstdint>

#include "render/DynamicVertexBuffer.h"

struct GPUTexture;
struct HostGpuBuffer;
struct HostGpuInputElement;

enum PrimitiveKind : int32_t {
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};

enum : uint32_t {
    VERTEX_FORMAT_COLOUR = 16,
    VERTEX_FORMAT_TEXTURED = 24,
    VERTEX_FORMAT_NORMAL = 36,
};

struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
struct Vertex24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct Vertex36 {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex16) == 16 && sizeof(Vertex24) == 24 && sizeof(Vertex36) == 36);

void* VertexBuilder_AllocVertices(int kind, GPUTexture* texture, uint32_t format, int count);
// Gives back the last count vertices of the open batch.
void VertexBuilder_ReturnVertices(int count);
void VertexBuilder_Flush();
int VertexBuilder_MaxBatchVertices();
int VertexBuilder_DynamicBufferBytes();
// Draws count vertices of a prebuilt buffer (never a fan); 0 for no record.
int VertexBuilder_DrawBuffer(int kind, int count, uint32_t byteOffset, uint32_t format, GPUTexture* texture,
                             DynamicVertexBuffer* record);
// A new frame: the open batch is dropped undrawn (callers flush first), and
// every buffer of the ring may be discarded again.
void VertexBuilder_NewFrame();
// Makes the built-in shaders and fixed input layouts (after releasing any).
void VertexBuilder_CreateBuiltinShaders();
// Releases every GPU object of the batch; the staging array and the open
// batch stay.
void VertexBuilder_ReleaseAll();
// A texture is going: the open batch that draws with it is drawn first.
void VertexBuilder_ForgetTexture(GPUTexture* texture);

// Queries of vertex buffers: a format needs position and colour; frozen
// buffers can draw every kind but fans.
bool VertexBuilder_FormatSupported(uint32_t usageMask);
bool VertexBuilder_CanDrawFrozen(int kind);
bool VertexBuilder_KeepsFrozenBuffers();

// What a vertex shader reads: {usage code, semantic index} per input.
struct VertexSignatureEntry {
    int32_t usage, index;
};
enum { VERTEX_MAX_INPUT_ELEMENTS = 16 };
// The input elements of a format value for a shader's signature, in
// signature order; inputs the format lacks are left out. False when an
// element has no device form (four unsigned integer bytes cannot feed the
// shaders' float inputs) or the signature is longer than
// VERTEX_MAX_INPUT_ELEMENTS. The elements' semantic texts are constants.
bool VertexBuilder_BuildInputElements(uint32_t format, const VertexSignatureEntry* signature, int signatureCount,
                                      HostGpuInputElement* out, int* outCount);

// The byte size of a format value; 1, with "Invalid vertex format: 0x%x" on
// the debug console, for a custom id that is not found.
int VertexBuilder_ResolveStride(uint32_t format);

// Counters since start: requests (AllocVertices calls), the vertices they
// asked for, draws issued, dynamic buffers in the ring, and flushes asked
// for (VertexBuilder_Flush calls, with a batch open or not).
struct VertexBuilderStats {
    uint64_t requests;
    uint64_t vertices;
    uint64_t draws;
    int buffers;
    uint64_t flushes;
};
VertexBuilderStats VertexBuilder_GetStats();
// The open batch: its vertices (count of them, in its format) until the
// next call into the batch; null and 0 when none is open.
const void* VertexBuilder_OpenVertices(int* count);
