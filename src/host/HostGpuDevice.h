// The GPU device stand-in: a device and its immediate context in the shape
// the renderer expects of a Direct3D 11 device, backed by one OpenGL 3.3 core
// context on the window (Mesa's software renderer where there is no GPU).
//
// Mapping (the renderer never sees GL):
// - device and immediate context: one GL context made current on the main
//   thread; one device at a time;
// - feature level: derived from GL's limits (maximum texture size, version);
// - blend, depth-stencil, rasterizer and sampler state objects: immutable
//   descriptions, one object per distinct description (reference counted);
//   binding one sends GL only the fields that differ from what GL holds;
// - constant buffers: uniform buffers; vertex-stage slot n is binding n,
//   pixel-stage slot n is binding 8 + n, found by block name "vs_cb<n>" or
//   "ps_cb<n>" in the shaders;
// - shaders: GLSL 330 sources; a pixel shader samples slot n through
//   "uniform sampler2D ps_tex<n>", a vertex shader through "uniform
//   sampler2D vs_tex<n>" (both stages see the texture and sampler bound on
//   slot n, as GL's units serve every stage); a vertex shader reads each
//   input element through "in_<SEMANTIC><index>" (in_POSITION0, in_COLOR0,
//   in_TEXCOORD0);
// - input layouts: vertex-array objects made against one vertex shader; a
//   layout that lacks an input the shader reads, or gives it another kind
//   of value, is refused;
// - viewport and scissor: top-left origin, depth 0..1, as everywhere here,
//   the window's framebuffer included (HostGpuGL.h);
//   A rasterizer state with the scissor on clips to the scissor rectangle,
//   which starts empty.
//
// Failures return HostGpuResult codes with the values the renderer's error
// report prints; nothing throws. Main thread only.
#pragma once

#include <cstdint>

struct HostWindow;
struct HostGpuDevice;
struct HostGpuTexture;
struct HostGpuBuffer;
struct HostGpuShader;
struct HostGpuInputLayout;
struct HostGpuBlendState;
struct HostGpuDepthStencilState;
struct HostGpuRasterizerState;
struct HostGpuSamplerState;

// Negative values are failures, 0 and positive values successes.
enum HostGpuResult : int32_t {
    HOSTGPU_OK = 0,
    HOSTGPU_STATUS_OCCLUDED = 0x087A0001,
    HOSTGPU_FAIL = static_cast<int32_t>(0x80004005),
    HOSTGPU_INVALID_ARG = static_cast<int32_t>(0x80070057),
    HOSTGPU_OUT_OF_MEMORY = static_cast<int32_t>(0x8007000E),
    HOSTGPU_INVALID_CALL = static_cast<int32_t>(0x887A0001),
    HOSTGPU_NOT_FOUND = static_cast<int32_t>(0x887A0002),
    HOSTGPU_DEVICE_REMOVED = static_cast<int32_t>(0x887A0005),
    HOSTGPU_DEVICE_RESET = static_cast<int32_t>(0x887A0007),
    HOSTGPU_NOT_CURRENTLY_AVAILABLE = static_cast<int32_t>(0x887A0022),
};

enum HostGpuFeatureLevel : int32_t {
    HOSTGPU_LEVEL_9_1 = 0x9100,
    HOSTGPU_LEVEL_9_2 = 0x9200,
    HOSTGPU_LEVEL_9_3 = 0x9300,
    HOSTGPU_LEVEL_10_0 = 0xa000,
    HOSTGPU_LEVEL_10_1 = 0xa100,
    HOSTGPU_LEVEL_11_0 = 0xb000,
    HOSTGPU_LEVEL_11_1 = 0xb100,
};

// The feature level a GL context with these limits stands for: 11_0 from GL
// 4.0 with 16384-pixel textures, 10_0 from 8192, 9_3 from 4096, else 9_1.
HostGpuFeatureLevel HostGpu_FeatureLevelFor(int glMajor, int maxTextureSize);

// Makes the device on the window (which must have been made while GL could
// start, see HostWindow_Create). HOSTGPU_FAIL, with the reason on the debug
// console, when no OpenGL 3.3 core context can be had.
HostGpuResult HostGpu_CreateDevice(HostWindow* window, HostGpuDevice** device);
// Ends the device; every object made on the device must be gone. Its GL
// context stays for the next device (on another window, as the next game
// of the process makes one), with the shaders it compiled, until
// HostGpu_DropKeptContext.
void HostGpu_DestroyDevice(HostGpuDevice* device);
// Deletes the context kept from the last device (before the video system
// stops); a shader still held is gone with it.
void HostGpu_DropKeptContext();
HostGpuFeatureLevel HostGpu_GetFeatureLevel(const HostGpuDevice* device);
// Whether the window's framebuffer, drawn into, takes exactly the pixels a
// texture target would (GL turns the window's origin to its top left:
// GL 4.5 or ARB_clip_control).
bool HostGpu_DrawsIntoWindowAsIntoTextures(const HostGpuDevice* device);
// "<renderer> (<version>)" of the GL context.
const char* HostGpu_GetAdapterDescription(const HostGpuDevice* device);
// GL calls made through the stand-in since the process started.
uint64_t HostGpu_GLCallCount();
// Sends what is queued to GL.
void HostGpu_Flush(HostGpuDevice* device);

// Failures a real driver seldom gives, made to happen for tests. Each fires
// once, at the next call it belongs to.
enum HostGpuFault : uint32_t {
    HOSTGPU_FAULT_CREATE_DEVICE = 1,         // HostGpu_CreateDevice fails
    HOSTGPU_FAULT_PRESENT_REMOVED = 2,       // Present reports the device removed
    HOSTGPU_FAULT_PRESENT_RESET = 4,         // Present reports the device reset
    HOSTGPU_FAULT_PRESENT_INVALID = 8,       // Present reports an invalid call
    HOSTGPU_FAULT_FULLSCREEN_OCCLUDED = 16,  // going full screen is not available
    HOSTGPU_FAULT_NO_OUTPUT = 32,            // no containing output
    HOSTGPU_FAULT_RESIZE_REMOVED = 64,       // ResizeBuffers reports the device removed
};
void HostGpu_InjectFault(uint32_t faults);
// Forgets every injected fault that has not fired.
void HostGpu_ClearFaults();
// True (and the fault cleared) when the fault was injected.
bool HostGpu_TakeFault(HostGpuFault fault);

// ---- State objects (values numbered as the renderer's tables number them)

// Blend factors: 1 zero, 2 one, 3 source colour, 4 inverse source colour,
// 5 source alpha, 6 inverse source alpha, 7 destination alpha, 8 inverse
// destination alpha, 9 destination colour, 10 inverse destination colour,
// 11 source alpha saturated, 14 blend factor, 15 inverse blend factor.
// Operations: 1 add, 2 subtract, 3 reverse subtract, 4 min, 5 max.
struct HostGpuBlendDesc {
    bool enable;
    int32_t source, destination, operation;
    int32_t sourceAlpha, destinationAlpha, operationAlpha;
    uint8_t writeMask;  // 1 red, 2 green, 4 blue, 8 alpha
};
// Comparisons: 1 never, 2 less, 3 equal, 4 less-equal, 5 greater, 6 not
// equal, 7 greater-equal, 8 always. Stencil operations: 1 keep, 2 zero,
// 3 replace, 4 increment saturated, 5 decrement saturated, 6 invert,
// 7 increment, 8 decrement.
struct HostGpuStencilFace {
    int32_t fail, depthFail, pass, function;
};
struct HostGpuDepthStencilDesc {
    bool depthEnable;
    bool depthWrite;
    int32_t depthFunction;
    bool stencilEnable;
    uint8_t stencilReadMask, stencilWriteMask;
    HostGpuStencilFace front, back;
};
// Fill 2 wireframe, 3 solid; cull 1 none, 2 front, 3 back.
struct HostGpuRasterizerDesc {
    int32_t fill;
    int32_t cull;
    bool frontCounterClockwise;
    bool scissorEnable;
};
// Filters: linear or point for each of minification, magnification and
// mips, or anisotropic. Address: 1 wrap, 3 clamp.
struct HostGpuSamplerDesc {
    bool anisotropic;
    bool minLinear, magLinear, mipLinear;
    int32_t addressU, addressV, addressW;
    float mipBias;
    int32_t maxAnisotropy;
    float minLod, maxLod;
};

HostGpuResult HostGpu_CreateBlendState(HostGpuDevice* device, const HostGpuBlendDesc& desc, HostGpuBlendState** out);
HostGpuResult HostGpu_CreateDepthStencilState(HostGpuDevice* device, const HostGpuDepthStencilDesc& desc,
                                              HostGpuDepthStencilState** out);
HostGpuResult HostGpu_CreateRasterizerState(HostGpuDevice* device, const HostGpuRasterizerDesc& desc,
                                            HostGpuRasterizerState** out);
HostGpuResult HostGpu_CreateSamplerState(HostGpuDevice* device, const HostGpuSamplerDesc& desc,
                                         HostGpuSamplerState** out);
// Each drops one reference; null is ignored.
void HostGpu_Release(HostGpuBlendState* state);
void HostGpu_Release(HostGpuDepthStencilState* state);
void HostGpu_Release(HostGpuRasterizerState* state);
void HostGpu_Release(HostGpuSamplerState* state);

// Null state: the defaults (blending off, depth on with less, solid, back
// faces culled, no scissor).
void HostGpu_SetBlendState(HostGpuDevice* device, HostGpuBlendState* state, const float factor[4], uint32_t sampleMask);
void HostGpu_SetDepthStencilState(HostGpuDevice* device, HostGpuDepthStencilState* state, uint32_t stencilRef);
void HostGpu_SetRasterizerState(HostGpuDevice* device, HostGpuRasterizerState* state);
// Sampler slots 0 to 7 (of both stages).
void HostGpu_SetSamplers(HostGpuDevice* device, int firstSlot, int count, HostGpuSamplerState* const* samplers);

// ---- Targets, views and clears

// Up to 4 colour targets (null slots allowed) and a depth-stencil texture
// or null. Every texture must be a render target (depth: D24S8) of the
// device.
void HostGpu_SetRenderTargets(HostGpuDevice* device, int count, HostGpuTexture* const* colour, HostGpuTexture* depth);
// Top-left origin; depth range 0..1.
void HostGpu_SetViewport(HostGpuDevice* device, float x, float y, float width, float height, float minDepth,
                         float maxDepth);
void HostGpu_SetScissorRect(HostGpuDevice* device, int left, int top, int right, int bottom);
// Clears the whole target whatever the scissor, write masks and viewport say.
void HostGpu_ClearRenderTarget(HostGpuDevice* device, HostGpuTexture* target, const float rgba[4]);
enum : uint32_t { HOSTGPU_CLEAR_DEPTH = 1, HOSTGPU_CLEAR_STENCIL = 2 };
void HostGpu_ClearDepthStencil(HostGpuDevice* device, HostGpuTexture* target, uint32_t flags, float depth,
                               uint8_t stencil);
// Texture slots 0 to 7 (of both stages); null unbinds.
void HostGpu_SetShaderResources(HostGpuDevice* device, int firstSlot, int count, HostGpuTexture* const* textures);

// ---- Buffers

enum HostGpuBufferKind : int32_t { HOSTGPU_VERTEX_BUFFER = 1, HOSTGPU_INDEX_BUFFER = 2, HOSTGPU_CONSTANT_BUFFER = 4 };
// A dynamic buffer can be mapped; initial may be null.
HostGpuResult HostGpuBuffer_Create(HostGpuDevice* device, HostGpuBufferKind kind, uint32_t size, bool dynamic,
                                   const void* initial, HostGpuBuffer** out);
void HostGpuBuffer_Release(HostGpuDevice* device, HostGpuBuffer* buffer);
uint32_t HostGpuBuffer_GetSize(const HostGpuBuffer* buffer);
// Writes the whole buffer.
void HostGpu_UpdateBuffer(HostGpuDevice* device, HostGpuBuffer* buffer, const void* data);
// Discard: the old contents may be dropped (the GPU may still read them);
// no-overwrite: the caller writes only where the GPU does not read. Null for
// a buffer that is not dynamic or is mapped already.
enum HostGpuMapMode : int32_t { HOSTGPU_MAP_WRITE_DISCARD = 4, HOSTGPU_MAP_WRITE_NO_OVERWRITE = 5 };
void* HostGpu_Map(HostGpuDevice* device, HostGpuBuffer* buffer, HostGpuMapMode mode);
void HostGpu_Unmap(HostGpuDevice* device, HostGpuBuffer* buffer);
enum HostGpuStage : int32_t { HOSTGPU_VERTEX_STAGE = 0, HOSTGPU_PIXEL_STAGE = 1 };
// Slots 0 to 7 of each stage.
void HostGpu_SetConstantBuffer(HostGpuDevice* device, HostGpuStage stage, int slot, HostGpuBuffer* buffer);
void HostGpu_SetVertexBuffer(HostGpuDevice* device, HostGpuBuffer* buffer, uint32_t stride, uint32_t offset);

// ---- Shaders, input layouts, drawing

// Compiles GLSL 330 source for the stage; null (the compiler's log on the
// debug console) on failure.
HostGpuShader* HostGpuShader_Create(HostGpuDevice* device, HostGpuStage stage, const char* source);
void HostGpuShader_Release(HostGpuDevice* device, HostGpuShader* shader);
// Whether the two stages link into one program (the linker's log on the
// debug console when not); the program is kept for the draws that use it.
bool HostGpuShader_Link(HostGpuDevice* device, HostGpuShader* vertex, HostGpuShader* pixel);
void HostGpu_SetShaders(HostGpuDevice* device, HostGpuShader* vertex, HostGpuShader* pixel);

enum HostGpuElementFormat : int32_t {
    HOSTGPU_FLOAT1 = 1,
    HOSTGPU_FLOAT2 = 2,
    HOSTGPU_FLOAT3 = 3,
    HOSTGPU_FLOAT4 = 4,
    HOSTGPU_UBYTE4_NORM = 5,  // bytes red, green, blue, alpha
};
struct HostGpuInputElement {
    const char* semantic;  // POSITION, COLOR, TEXCOORD, NORMAL ...
    int32_t index;
    HostGpuElementFormat format;
    uint32_t offset;
};
// Null when the shader reads an input the elements do not give, an element
// of a kind the shader cannot read (a float input from an integer
// element or the reverse), or a bad element (the reason on the debug
// console).
HostGpuInputLayout* HostGpuInputLayout_Create(HostGpuDevice* device, const HostGpuInputElement* elements, int count,
                                              HostGpuShader* vertexShader);
void HostGpuInputLayout_Release(HostGpuDevice* device, HostGpuInputLayout* layout);
void HostGpu_SetInputLayout(HostGpuDevice* device, HostGpuInputLayout* layout);

// 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip.
// False when nothing could be drawn (no shaders, a layout made for another
// vertex shader, no vertex buffer).
bool HostGpu_Draw(HostGpuDevice* device, int topology, uint32_t vertexCount, uint32_t startVertex);
