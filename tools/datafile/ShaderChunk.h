// Game shaders of a description and their SHDR chunk.
//
// What is written: {count, count entry offsets}, then each entry {name,
// type, six source words of which 4 and 5 are the GLSL vertex and pixel
// texts, vertex blob, pixel blob, attribute count, attribute names}
// followed by its two blobs. A blob is the 52-byte header, its four tables
// (constant buffers, uniforms, samplers, an empty fourth, inputs) and the
// names they use, with no bytecode; its offsets count from its own start.
// A shader without blobs has its error text in the word of its stage and 0
// in the other. The chunk is written only for a description with shaders.
#pragma once

#include <cstdint>

#include "datafile/AssetChunks.h"

// One stage's reflection, as arrays the description copies.
struct DescShaderStageSpec {
    const DescShaderBuffer* buffers = nullptr;
    int32_t bufferCount = 0;
    const DescShaderUniform* uniforms = nullptr;
    int32_t uniformCount = 0;
    const DescShaderSampler* samplers = nullptr;
    int32_t samplerCount = 0;
    const DescShaderInput* inputs = nullptr;
    int32_t inputCount = 0;
};

struct DescShaderSpec {
    const char* name = nullptr;
    int32_t type = 1;
    const char* vertexSource = nullptr;  // GLSL; null leaves it out
    const char* pixelSource = nullptr;
    bool blobs = true;
    const char* errorText = nullptr;  // without blobs
    int32_t errorStage = 0;
    DescShaderStageSpec stage[2];  // vertex, pixel
    const char* const* attributes = nullptr;
    int32_t attributeCount = 0;
};

// Adds the shader (texts are not copied); its index.
int32_t Desc_AddShader(GameDescription* game, const DescShaderSpec& shaderEntry);

bool SHDR_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);
