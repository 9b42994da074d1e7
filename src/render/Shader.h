// Game shaders: the shader table (one ShaderResource per shader of the data
// file, its index the script's shader id), the current and wanted shader,
// and the uniform writers that act on the current one.
//
// A selected shader that has a program replaces the built-in pairs for
// every draw (VertexBuilder.h); on each apply it receives the engine's five
// matrices and the light values through its engine uniforms (vt_Matrices,
// vt_Lights_Direction, vt_Lights_PosRange, vt_Lights_Colour,
// vt_AmbientColour, vt_LightingEnabled) and its base-texture sampler
// (vt_BaseTexture) names the stage each batch's texture is bound on. A
// shader without a program keeps an error text, reported on every apply,
// and draws keep the built-in pairs.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct ShaderProgram;

enum ShaderEngineUniform {
    SHADER_UNIFORM_MATRICES,
    SHADER_UNIFORM_LIGHTS_DIRECTION,
    SHADER_UNIFORM_LIGHTS_POSRANGE,
    SHADER_UNIFORM_LIGHTS_COLOUR,
    SHADER_UNIFORM_AMBIENT,
    SHADER_UNIFORM_LIGHTING_ENABLED,
    SHADER_ENGINE_UNIFORMS
};

// One shader as the data file describes it; pointers into the loaded file,
// which stays loaded while the shader exists.
struct ShaderEntry {
    const char* name;
    uint32_t type;             // the type word without its top bit
    const char* vertexSource;  // GLSL, or null
    const char* pixelSource;
    const uint8_t* vertexBlob;  // null when absent
    size_t vertexAvailable;     // bytes from the blob to the end of the file
    const uint8_t* pixelBlob;
    size_t pixelAvailable;
    const char* errorText;  // a compiler's text in place of one blob
    int32_t errorStage;     // the stage of that text: 0 vertex, 1 pixel
    uint32_t attributeCount;
    const char* const* attributes;
};

struct ShaderResource {
    int32_t index;
    const char* name;
    uint32_t type;
    char* errorText;  // none while the shader is fine
    int32_t errorStage;
    uint32_t attributeCount;
    const char** attributes;
    int32_t program;  // -1 without one
    int32_t baseTextureSampler;
    int32_t engineUniforms[SHADER_ENGINE_UNIFORMS];
};

// Appends a shader for the entry and makes its program. False, with *why
// set and nothing appended, when a blob is malformed.
bool Shader_Add(const ShaderEntry& entry, const char** why);
// Frees every shader (not the programs) and forgets the current and wanted
// shader.
void Shader_FreeAll();
int32_t Shader_Count();

ShaderResource* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
// The first index whose name equals name exactly, -1 when none.
int32_t Shader_Find(const char* name);

void Shader_SetWanted(ShaderResource* resource);
ShaderResource* Shader_Wanted();
// -1 selects none; an index outside the table is reported ("Illegal shader
// handle") and changes nothing; applies when the wanted shader changed.
void Shader_SetCurrent(int32_t index);
// Makes the wanted shader current and writes its engine uniforms.
void Shader_Apply();
// True while the wanted shader differs from the applied one.
bool Shader_Changed();
// The current shader's program, or null (no shader, or none compiled).
ShaderProgram* Shader_CurrentProgram();
// The stage each batch's texture is bound on: 0 without a current shader,
// the shader's base-texture sampler register with one (-1: none).
int32_t Shader_BaseTextureStage();
// Writes the renderer's five matrices into the current shader, if any.
void Shader_WriteMatrices();
// Reports the shader's error text, if any, as a run-time error.
void Shader_ReportError(const ShaderResource* resource);

// The uniform writers: false, doing nothing, for a negative index, no
// current shader with a program, or an index past its uniforms. The
// four-value forms write count (1-4) values, values past the count 0.
bool Shader_SetUniformFVec(int32_t index, int32_t count, const double values[4]);
bool Shader_SetUniformI(int32_t index, int32_t count, const double values[4]);
bool Shader_SetUniformFArray(int32_t index, int32_t count, const float* values);
bool Shader_SetUniformIArray(int32_t index, int32_t count, const int32_t* values);
bool Shader_SetUniformMatrixArray(int32_t index, int32_t count, const float* matrices);
