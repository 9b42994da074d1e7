// Compiled shader blobs: the reflection each carries (constant buffers,
// uniforms, samplers and vertex inputs), read with every offset and count
// checked against the bytes that may be read.
//
// Blob layout (32-bit little-endian words, offsets from the blob's start,
// 0 none; table entries begin with a name offset, 0 for no name):
//   0 first word, 4 constant-buffer count C, 8 uniform count U, 12 sampler
//   count S, 16 count of a fourth table, 20 input count I, 24 bytecode size,
//   28 constant-buffer table (C x 20 bytes {name, register, -, -, size}),
//   32 uniform table (U x 32 bytes {name, buffer, offset, size, kind,
//   columns, rows, elements}), 36 sampler table (S x 12 bytes {name,
//   register, -}), 40 fourth table, 44 input table (I x 20 bytes {semantic,
//   index, -, -, -}), 48 bytecode offset.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/MemoryManager.h"

enum : size_t { SHADER_BLOB_HEADER_BYTES = 52 };

struct ShaderBlobConstantBuffer {
    char* name;
    uint32_t reg;
    uint32_t size;
};
struct ShaderBlobUniform {
    char* name;
    uint32_t buffer, offset, size, kind, columns, rows, elements;
};
struct ShaderBlobSampler {
    char* name;
    uint32_t reg;
};
struct ShaderBlobInput {
    char* semantic;
    uint32_t index;
};

// The loaded copy of a blob's reflection; every name its own block.
struct ShaderBlobInfo {
    uint32_t constantBufferCount, uniformCount, samplerCount, inputCount;
    ShaderBlobConstantBuffer* constantBuffers;
    ShaderBlobUniform* uniforms;
    ShaderBlobSampler* samplers;
    ShaderBlobInput* inputs;
};

// Reads the blob at bytes, of which `available` bytes may be read (the rest
// of the file). False, with *why set and nothing kept, when a count, table,
// name or the bytecode lies outside them.
bool ShaderBlob_Load(const uint8_t* bytes, size_t available, ShaderBlobInfo* out, const char** why);
void ShaderBlob_Free(ShaderBlobInfo* info);

// A zeroed table of count entries for a blob's or a program's records, in
// the memory manager (MemFree it); null for none.
template <typename T>
T* ShaderBlob_AllocTable(uint32_t count)
{
    return count > 0 ? static_cast<T*>(MEM_ALLOC_CLEAR(sizeof(T) * count)) : nullptr;
}
