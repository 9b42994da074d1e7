// Vertex formats that scripts describe with the vertex_format_* built-ins:
// elements packed in the order added (no alignment), each with a type, a
// usage and its bit; the format's stride, usage mask and the input elements
// that bind it to a vertex shader. A finished format is known by its id,
// 0x1000000 | serial, serials never reused; the id is the format value that
// the vertex batch and vertex buffers carry beside the fixed strides 16, 24
// and 36.
//
// Only one format is being built at a time. Main thread only.
#pragma once

#include <cstdint>

enum VertexElementType : int32_t {
    VERTEX_TYPE_FLOAT1 = 1,
    VERTEX_TYPE_FLOAT2 = 2,
    VERTEX_TYPE_FLOAT3 = 3,
    VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5,
    VERTEX_TYPE_UBYTE4 = 6,
};

enum VertexUsage : int32_t {
    VERTEX_USAGE_INVALID = 0,
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_BLENDWEIGHT = 5,
    VERTEX_USAGE_BLENDINDICES = 6,
    VERTEX_USAGE_PSIZE = 7,
    VERTEX_USAGE_TANGENT = 8,
    VERTEX_USAGE_BINORMAL = 9,
    VERTEX_USAGE_TESSFACTOR = 10,
    VERTEX_USAGE_POSITIONT = 11,
    VERTEX_USAGE_FOG = 12,
    VERTEX_USAGE_DEPTH = 13,
    VERTEX_USAGE_SAMPLE = 14,
};

constexpr uint32_t VERTEX_FORMAT_CUSTOM_BIT = 0x1000000u;

struct VertexElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    uint32_t bit;
};

// One input element of a format as a vertex shader reads it: usage code,
// semantic index (the count of earlier elements with the same usage), the
// element type and its byte offset.
struct VertexInputElement {
    int32_t usage;
    int32_t semanticIndex;
    int32_t type;
    int32_t offset;
};

struct VertexFormat {
    uint32_t id;
    int32_t elementCount;
    VertexElement* elements;
    VertexInputElement* inputElements;  // built when the format ends
    uint32_t elementBits;
    int32_t stride;
    uint32_t usageMask;  // OR of 1 << usage

    void AddElement(int type, int usage, uint32_t bit);
    // Reverses the byte order of every 4-byte component of every element
    // (floats one by one, a colour or four bytes as one value) of count
    // vertices from byte start of storage. With a buffer size (not -1) the
    // count is cut to the vertices that fit, and with wrap the addresses run
    // on from byte 0 past the end. Vertex data in binary buffers is little-
    // endian, so only a big-endian platform calls it.
    void SwapBytes(uint8_t* storage, int32_t count, int32_t start, int32_t bufferSize, bool wrap) const;
};

// Bytes of an element type; 0 for an unknown type.
int VertexFormat_TypeSize(int type);
// The semantic name of a usage code ("POSITION" ...), "INVALID" for others.
const char* VertexFormat_UsageName(int usage);

VertexFormat* VertexFormat_Find(uint32_t id);
void VertexFormat_BuildInputElements(VertexFormat* format);
void VertexFormat_FreeInputElements(VertexFormat* format);
// A game's end: flushes the batch, deletes every format (the one being built
// too) and the table; serials go on counting.
void VertexFormat_FreeAll();

// The builder behind the built-ins, for native callers: Begin is false while
// another format is being built; Add is false when none is or no element
// bit is left (32 elements); End gives the id, 0 when none was being built.
bool VertexFormat_Begin();
bool VertexFormat_Add(int type, int usage);
uint32_t VertexFormat_End();
bool VertexFormat_Building();
void VertexFormat_Delete(uint32_t id);

// The vertex_format_* built-ins, in their order.
void VertexFormat_RegisterFunctions();
