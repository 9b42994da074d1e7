// Shader programs: what a game shader becomes on the device.
//
// A game shader comes as two compiled blobs (vertex and pixel), each
// carrying the reflection the engine needs: its constant buffers, uniforms,
// samplers and vertex inputs. On this renderer the shader code itself is the
// GLSL source pair each shader also carries; the blobs' reflection names the
// registers that source uses: constant buffer register n is the uniform block
// "vs_cb<n>" or "ps_cb<n>", sampler register n is "vs_tex<n>" in the
// vertex stage and "ps_tex<n>" in the pixel stage (both read texture stage
// n, which texture_set_stage binds), and vertex input (SEMANTIC, i) is
// "in_<SEMANTIC><i>" (HostGpuDevice.h). A stage without GLSL source cannot
// be made and the program is refused. The blobs are read by ShaderBlob.h.
//
// Every constant buffer has a CPU copy; uniform writes land there and mark
// it dirty, and dirty copies are uploaded before the next draw. The copies
// outlive a lost device, so uniform values survive it. Programs live until
// ShaderProgram_FreeAll.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/ShaderBlob.h"
#include "render/VertexBuilder.h"

struct HostGpuShader;
struct HostGpuBuffer;
struct HostGpuInputLayout;

struct ShaderConstantBuffer {
    uint32_t reg;
    uint32_t size;
    int32_t stage;  // 0 vertex, 1 pixel
    uint8_t* cpu;
    HostGpuBuffer* buffer;
    bool dirty;
};
struct ShaderSampler {
    char* name;
    int32_t reg;
    int32_t stage;
};
struct ShaderUniform {
    char* name;
    uint8_t* data;  // into its buffer's CPU copy
    int32_t buffer;
    uint32_t offset, size, kind, columns, rows, elements;
};
struct ShaderLayoutEntry {
    uint32_t format;
    HostGpuInputLayout* layout;
};

struct ShaderProgram {
    HostGpuShader* vertexShader;
    HostGpuShader* pixelShader;
    char* vertexSource;
    char* pixelSource;
    ShaderBlobInfo vertexInfo;
    ShaderBlobInfo pixelInfo;
    int32_t constantBufferCount;
    ShaderConstantBuffer* constantBuffers;
    int32_t samplerCount;
    ShaderSampler* samplers;
    int32_t uniformCount;
    ShaderUniform* uniforms;
    int32_t signatureCount;
    VertexSignatureEntry* signature;
    int32_t layoutCount;
    int32_t lastLayout;
    ShaderLayoutEntry* layouts;
};

enum {
    SHADER_PROGRAM_VERTEX_FAILED = -1,
    SHADER_PROGRAM_PIXEL_FAILED = -2,
    SHADER_PROGRAM_BAD_BLOB = -3,
    SHADER_PROGRAM_LINK_FAILED = -4,
};

// Builds a program from the two loaded blobs and the GLSL pair (either may
// be null): its index in the program table, or SHADER_PROGRAM_VERTEX_FAILED
// / _PIXEL_FAILED when that stage cannot be made on the device (no source,
// or it does not compile), SHADER_PROGRAM_LINK_FAILED when both compile but
// do not link together, SHADER_PROGRAM_BAD_BLOB for a malformed blob.
int32_t ShaderProgram_New(const uint8_t* vertexBlob, size_t vertexAvailable, const uint8_t* pixelBlob,
                          size_t pixelAvailable, const char* vertexSource, const char* pixelSource);
ShaderProgram* ShaderProgram_Get(int32_t index);
int32_t ShaderProgram_Count();

// Uniform index by name or "_" + name, -1 when absent; sampler register by
// name or "sampler__" + name, -1 when absent.
int32_t ShaderProgram_FindUniform(const ShaderProgram* program, const char* name);
int32_t ShaderProgram_FindSampler(const ShaderProgram* program, const char* name);

// Writes length bytes into the uniform's place in its buffer's CPU copy.
// Arrays of scalars and short vectors take one 16-byte register per
// element; a 4x4 float matrix of a shader of type 1 is stored transposed.
// Nothing is ever written past the uniform: data beyond it is cut off with
// "Trying to set too much data for shader uniform %s...\n" on the release
// console.
void ShaderProgram_WriteUniform(ShaderProgram* program, int32_t index, const void* data, size_t length,
                                uint32_t shaderType);

// Uploads dirty constant buffers and binds every buffer to its register.
void ShaderProgram_BindConstantBuffers(ShaderProgram* program);
// The input layout of a vertex format for the program's vertex shader;
// null (remembered, with the reason on the debug console) when the format
// cannot feed it.
HostGpuInputLayout* ShaderProgram_GetInputLayout(ShaderProgram* program, uint32_t format);

// Device loss: every device object of every program goes, the CPU copies
// stay; after the device is back, programs are made again from their kept
// sources (a program that cannot be made stays without shaders).
void ShaderProgram_ReleaseAll();
void ShaderProgram_RecreateAll();
// Frees every program (their device objects first).
void ShaderProgram_FreeAll();
