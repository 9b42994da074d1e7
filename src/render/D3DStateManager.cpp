// The D3DStateManager (see D3DStateManager.h).
#include "render/D3DStateManager.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/Console.h"
#include "host/HostGpuDevice.h"
#include "render/Display.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/RenderTarget.h"
#include "render/ShowMessageBox.h"

// Keeps the wanted render, sampler and light values apart from the GPU objects made from them.
// Setters write to s_block and raise bits in s_dirty; Flush then rebuilds and binds what is
// marked, so many changes before a draw cost one rebuild. The Map functions translate stored
// values as the objects are made. Lights live in this table outside s_block, so whoever changes it
// has to mark D3DDIRTY_LIGHTING for Flush to send it, and saving or restoring the block leaves it
// alone.
LightTable g_LightTable = {};

namespace {

// Builds the starting state. The block is initialised with braces first, so a field not named
// below still has a defined value.
D3DStateBlock InitialBlock()
{
    D3DStateBlock b{};
    b.sourceBlend = 5;
    b.destinationBlend = 6;
    b.sourceBlendAlpha = 5;
    b.destinationBlendAlpha = 6;
    b.writeMask = 15;
    b.blendEnable = true;
    b.depthEnable = false;
    b.depthFunction = 4;
    b.depthWrite = false;
    b.lightingEnable = true;
    b.cullMode = 2;
    b.fillMode = 3;
    for (int s = 0; s < 8; ++s) {
        b.magFilter[s] = b.minFilter[s] = b.mipFilter[s] = b.addressU[s] = b.addressV[s] = 1;
        b.minMip[s] = 0;
        // Float states are kept as the 32-bit word of the float, since the setters take int32_t
        // values; GPUState_WordFloat turns them back when they are used.
        b.maxMip[s] = GPUState_FloatWord(FLT_MAX);
        b.mipBias[s] = 0;
        b.maxAnisotropy[s] = 1;
    }
    b.fogColour = 0xFFFFFFFFu;
    b.fogEnd = GPUState_FloatWord(1.0f);
    b.stencilReadMask = b.stencilWriteMask = 0xFFFFFFFFu;
    b.stencilFunction = 8;
    b.stencilFail = b.stencilDepthFail = b.stencilPass = 1;
    return b;
}

D3DStateBlock s_block = InitialBlock();
// Starts as a copy of the initial state, so a RestoreBlock without an earlier SaveBlock yields
// that state.
D3DStateBlock s_saved = InitialBlock();
// All bits set, so that the first Flush creates and binds everything.
uint32_t s_dirty = 0xFFFFFFFFu;

HostGpuBlendState* s_blend = nullptr;
HostGpuDepthStencilState* s_depth = nullptr;
HostGpuRasterizerState* s_raster = nullptr;
HostGpuSamplerState* s_samplers[8] = {};
// A constant buffer of the built-in shaders and the bytes it holds. Only
// WriteConstants writes it, so the same bytes again (states saved and
// restored, a step's forced re-send) are not sent: a software GL takes its
// shader state up anew after each write.
struct ConstantBuffer {
    HostGpuBuffer* buffer = nullptr;
    // Sized for the largest block, the lights: 132 floats of 4 bytes. A block that outgrows it
    // needs this raised, which the static_asserts in two of the callers check.
    uint8_t held[528];
};

ConstantBuffer s_matrixBuffer;
ConstantBuffer s_lightingBuffer;
ConstantBuffer s_pixelMaterialBuffer;
ConstantBuffer s_vertexMaterialBuffer;

// Creates the buffer on first use, then writes it whole when its bytes
// change.
void WriteConstants(ConstantBuffer* constants, const void* data, uint32_t size, HostGpuStage stage, int slot)
{
    // The data goes in with the creation, so held matches the buffer from the start. After
    // ReleaseObjects the null pointer leads here again, and stale bytes in held do no harm.
    if (constants->buffer == nullptr) {
        D3D_CheckResult(
            HostGpuBuffer_Create(GR_D3D_Device, HOSTGPU_CONSTANT_BUFFER, size, false, data, &constants->buffer),
            "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
        // Without a buffer nothing is recorded or bound, and the next call tries the creation
        // again.
        if (constants->buffer == nullptr)
            return;
        memcpy(constants->held, data, size);
    } else if (memcmp(constants->held, data, size) != 0) {
        HostGpu_UpdateBuffer(GR_D3D_Device, constants->buffer, data);
        memcpy(constants->held, data, size);
    }
    // The bind happens even when the write was skipped, so the slot holds this buffer after the
    // call whatever was bound there before.
    HostGpu_SetConstantBuffer(GR_D3D_Device, stage, slot, constants->buffer);
}

// Vectors are rows, so the product is applied from left to right: world, then view, then
// projection. Each matrix is 16 floats or 64 bytes, placed in the order the shaders declare them.
void UpdateMatrices()
{
    float data[48];
    static_assert(sizeof data <= sizeof s_matrixBuffer.held);
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    const Matrix worldView = Matrix_Multiply(world, Graphics_GetMatrix(MATRIX_VIEW));
    const Matrix wvp = Matrix_Multiply(worldView, Graphics_GetMatrix(MATRIX_PROJECTION));
    memcpy(data, world.m, 64);
    memcpy(data + 16, worldView.m, 64);
    memcpy(data + 32, wvp.m, 64);
    WriteConstants(&s_matrixBuffer, data, sizeof data, HOSTGPU_VERTEX_STAGE, 0);
}

void UpdateVertexMaterial()
{
    uint8_t data[16];
    const int32_t lighting = s_block.lightingEnable ? 1 : 0;
    const int32_t fog = s_block.fogEnable ? 1 : 0;
    const float start = GPUState_WordFloat(s_block.fogStart);
    const float range = GPUState_WordFloat(s_block.fogEnd) - start;
    // The shader multiplies by this instead of dividing. Fog from 100 to 300 gives 1 / 200 =
    // 0.005; an empty or reversed range gives 1, which avoids a division by zero.
    const float reciprocal = range > 0.0f ? 1.0f / range : 1.0f;
    // The flags are copied as integers, since the shader reads the same four bytes as an integer
    // and not as a float.
    memcpy(data, &lighting, 4);
    memcpy(data + 4, &fog, 4);
    memcpy(data + 8, &start, 4);
    memcpy(data + 12, &reciprocal, 4);
    WriteConstants(&s_vertexMaterialBuffer, data, sizeof data, HOSTGPU_VERTEX_STAGE, 1);
}

void UpdateLighting()
{
    // 4 floats of ambient plus 2 kinds x 8 lights x 8 floats make 132. The zero start matters:
    // unused records get their colour from it.
    float data[132] = {};
    static_assert(sizeof data <= sizeof s_lightingBuffer.held);
    memcpy(data, g_LightTable.ambient, 16);
    for (int i = 0; i < 8; ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            // Directional records start at float 4, point records at 68. Light 2 as a point light
            // lands at 4 + 64 + 16 = 84. A light keeps its index in both halves and fills the one
            // of its kind.
            float* record = data + 4 + kind * 64 + i * 8;
            const LightEntry& light = g_LightTable.lights[i];
            if (light.enabled && light.kind == kind) {
                memcpy(record, light.posdir, 12);
                record[3] = light.range;
                memcpy(record + 4, light.colour, 16);
            } else {
                // The record that the light does not fill gets a unit vector and range 1; its
                // colour stays zero, so it adds nothing to the sum.
                record[0] = 0.0f;
                record[1] = 1.0f;
                record[2] = 0.0f;
                record[3] = 1.0f;
            }
        }
    }
    WriteConstants(&s_lightingBuffer, data, sizeof data, HOSTGPU_VERTEX_STAGE, 2);
}

void UpdatePixelMaterial()
{
    float data[8] = {};
    const int32_t fog = s_block.fogEnable ? 1 : 0;
    const int32_t alphaTest = s_block.alphaTestEnable ? 1 : 0;
    memcpy(&data[0], &fog, 4);
    // Scales a byte to 0..1; the factor is 1 / 255. Red is the low byte, and the colour's top byte
    // is not sent.
    data[1] = static_cast<float>(s_block.fogColour & 0xFF) * 0.003921569f;
    data[2] = static_cast<float>(s_block.fogColour >> 8 & 0xFF) * 0.003921569f;
    data[3] = static_cast<float>(s_block.fogColour >> 16 & 0xFF) * 0.003921569f;
    memcpy(&data[4], &alphaTest, 4);
    // The reference is given as 0..255 and compared with a 0..1 alpha: 128 becomes about 0.502.
    data[5] = static_cast<float>(s_block.alphaRef) / 255.0f;
    WriteConstants(&s_pixelMaterialBuffer, data, sizeof data, HOSTGPU_PIXEL_STAGE, 0);
}

// Replaces the blend object as a whole, since a state object cannot be changed once made. Flush
// binds the new one right afterwards.
void CreateBlendState()
{
    HostGpu_Release(s_blend);
    // Cleared before the creation, so that a failed call does not leave a pointer to the released
    // object.
    s_blend = nullptr;
    HostGpuBlendDesc desc{};
    desc.enable = s_block.blendEnable;
    desc.source = D3DStateManager::MapBlendFactor(s_block.sourceBlend);
    desc.destination = D3DStateManager::MapBlendFactor(s_block.destinationBlend);
    desc.operation = 1;
    desc.sourceAlpha = D3DStateManager::MapAlphaBlendFactor(s_block.sourceBlendAlpha);
    desc.destinationAlpha = D3DStateManager::MapAlphaBlendFactor(s_block.destinationBlendAlpha);
    desc.operationAlpha = 1;
    // One bit per channel; higher bits are cut off.
    desc.writeMask = static_cast<uint8_t>(s_block.writeMask & 15);
    D3D_CheckResult(HostGpu_CreateBlendState(GR_D3D_Device, desc, &s_blend), "GR_D3D_Device->CreateBlendState",
                    __FILE__, __LINE__);
}

void CreateDepthStencilState()
{
    HostGpu_Release(s_depth);
    s_depth = nullptr;
    HostGpuDepthStencilDesc desc{};
    desc.depthEnable = s_block.depthEnable;
    desc.depthWrite = s_block.depthWrite;
    desc.depthFunction = D3DStateManager::MapComparison(s_block.depthFunction);
    desc.stencilEnable = s_block.stencilEnable;
    // Stencil values have 8 bits, so the 32-bit masks are cut to their low byte.
    desc.stencilReadMask = static_cast<uint8_t>(s_block.stencilReadMask & 0xFF);
    desc.stencilWriteMask = static_cast<uint8_t>(s_block.stencilWriteMask & 0xFF);
    desc.front = {
        D3DStateManager::MapStencilOp(s_block.stencilFail), D3DStateManager::MapStencilOp(s_block.stencilDepthFail),
        D3DStateManager::MapStencilOp(s_block.stencilPass), D3DStateManager::MapComparison(s_block.stencilFunction)};
    // The state block holds one set of stencil operations, used for both sides of a triangle.
    desc.back = desc.front;
    D3D_CheckResult(HostGpu_CreateDepthStencilState(GR_D3D_Device, desc, &s_depth),
                    "GR_D3D_Device->CreateDepthStencilState", __FILE__, __LINE__);
}

void CreateRasterizerState()
{
    HostGpu_Release(s_raster);
    s_raster = nullptr;
    HostGpuRasterizerDesc desc{};
    // Modes 1 and 2 both become 2; any other value becomes 3.
    desc.fill = s_block.fillMode == 1 || s_block.fillMode == 2 ? 2 : 3;
    // Modes 1 and 2 become 2 and 3. Any other value, including the 0 that Reset stores, becomes 1.
    desc.cull = s_block.cullMode == 1 ? 2 : s_block.cullMode == 2 ? 3 : 1;
    desc.frontCounterClockwise = false;
    // Scissoring stays on in each state made here, so a scissor rectangle is in force for all
    // drawing with it.
    desc.scissorEnable = true;
    D3D_CheckResult(HostGpu_CreateRasterizerState(GR_D3D_Device, desc, &s_raster),
                    "GR_D3D_Device->CreateRasterizerState", __FILE__, __LINE__);
}

// Rebuilds the samplers marked dirty and returns one more than the highest stage rebuilt, or 0 for
// none. Flush binds from stage 0 up to that count: if just stage 2 changed, 3 is returned and
// stages 0 and 1 are bound again with the objects they had.
int CreateSamplers()
{
    int made = 0;
    const bool lowLevel = HostGpu_GetFeatureLevel(GR_D3D_Device) <= HOSTGPU_LEVEL_9_3;
    for (int stage = 0; stage < 8; ++stage) {
        const uint32_t bit = D3DDIRTY_SAMPLER0 << stage;
        if ((s_dirty & bit) == 0)
            continue;
        HostGpu_Release(s_samplers[stage]);
        s_samplers[stage] = nullptr;
        HostGpuSamplerDesc desc{};
        // The mip filter state decides two things: 2 turns on anisotropic filtering, 1 linear
        // blending between mip levels, and other values neither.
        desc.anisotropic = s_block.mipFilter[stage] == 2;
        desc.minLinear = s_block.minFilter[stage] == 1;
        desc.magLinear = s_block.magFilter[stage] == 1;
        desc.mipLinear = s_block.mipFilter[stage] == 1;
        desc.addressU = s_block.addressU[stage] != 0 ? 3 : 1;
        desc.addressV = s_block.addressV[stage] != 0 ? 3 : 1;
        desc.addressW = 3;
        desc.mipBias = GPUState_WordFloat(s_block.mipBias[stage]);
        desc.maxAnisotropy = s_block.maxAnisotropy[stage];
        desc.minLod = GPUState_WordFloat(s_block.minMip[stage]);
        // At level 9_3 and below the stored limit is ignored and the range left open.
        desc.maxLod = lowLevel ? FLT_MAX : GPUState_WordFloat(s_block.maxMip[stage]);
        D3D_CheckResult(HostGpu_CreateSamplerState(GR_D3D_Device, desc, &s_samplers[stage]), "", __FILE__, __LINE__);
        // Cleared per stage here, because other stages may not be marked; the remaining bits are
        // cleared by Flush.
        s_dirty &= ~bit;
        made = stage + 1;
    }
    return made;
}

}  // namespace

// Stores the value as given and marks the group it belongs to; translation waits until the object
// is made. The old value is not compared, so setting the same one again still causes a rebuild.
// Unknown indices change nothing.
void D3DStateManager::SetRenderState(int index, int32_t value)
{
    const bool b = value != 0;
    switch (index) {
    case 1:
        s_block.depthEnable = b;
        // Outside the version 2 runtime, switching the depth test also switches depth writing,
        // overriding an earlier index 4. To have them differ, index 4 has to be set after index 1.
        if (!g_IsVersion2Runtime)
            s_block.depthWrite = b;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 2:
        s_block.fillMode = value;
        s_dirty |= D3DDIRTY_RASTER;
        break;
    case 4:
        s_block.depthWrite = b;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 5:
        s_block.alphaTestEnable = b;
        s_dirty |= D3DDIRTY_PIXEL_MATERIAL;
        break;
    case 6:
        s_block.sourceBlend = value;
        s_dirty |= D3DDIRTY_BLEND;
        break;
    case 7:
        s_block.destinationBlend = value;
        s_dirty |= D3DDIRTY_BLEND;
        break;
    case 34:
        s_block.sourceBlendAlpha = value;
        s_dirty |= D3DDIRTY_BLEND;
        break;
    case 35:
        s_block.destinationBlendAlpha = value;
        s_dirty |= D3DDIRTY_BLEND;
        break;
    case 8:
        s_block.cullMode = value;
        s_dirty |= D3DDIRTY_RASTER;
        break;
    case 9:
        s_block.depthFunction = value;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 10:
        s_block.alphaRef = value;
        s_dirty |= D3DDIRTY_PIXEL_MATERIAL;
        break;
    case 12:
        s_block.blendEnable = b;
        s_dirty |= D3DDIRTY_BLEND;
        break;
    case 13:
        s_block.fogEnable = b;
        // Both constant blocks hold the fog flag: the vertex shader computes the fog value, the
        // pixel shader applies it.
        s_dirty |= D3DDIRTY_PIXEL_MATERIAL | D3DDIRTY_VERTEX_MATERIAL;
        break;
    case 15:
        s_block.fogColour = static_cast<uint32_t>(value);
        s_dirty |= D3DDIRTY_PIXEL_MATERIAL;
        break;
    case 17:
        // The value is the word of a float, not a whole number; UpdateVertexMaterial reads it back
        // as one.
        s_block.fogStart = value;
        s_dirty |= D3DDIRTY_VERTEX_MATERIAL;
        break;
    case 18:
        s_block.fogEnd = value;
        s_dirty |= D3DDIRTY_VERTEX_MATERIAL;
        break;
    case 21:
        s_block.lightingEnable = b;
        s_dirty |= D3DDIRTY_VERTEX_MATERIAL;
        break;
    case 24:
        s_block.writeMask = value;
        s_dirty |= D3DDIRTY_BLEND;
        break;
    case 25:
        s_block.stencilEnable = b;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 26:
        s_block.stencilFail = value;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 27:
        s_block.stencilDepthFail = value;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 28:
        s_block.stencilPass = value;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 29:
        s_block.stencilFunction = value;
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 30:
        s_block.stencilRef = value;
        // The reference is not part of the depth object but is passed when that is bound, so it
        // needs the same bit to take effect.
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 31:
        s_block.stencilReadMask = static_cast<uint32_t>(value);
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    case 32:
        s_block.stencilWriteMask = static_cast<uint32_t>(value);
        s_dirty |= D3DDIRTY_DEPTH;
        break;
    default:
        break;
    }
}

void D3DStateManager::SetSamplerState(int stage, int kind, int32_t value)
{
    // The arrays hold 8 stages; any other stage is ignored.
    if (stage < 0 || stage >= 8)
        return;
    switch (kind) {
    case 0:
        s_block.magFilter[stage] = value;
        break;
    case 1:
        s_block.minFilter[stage] = value;
        break;
    case 2:
        s_block.addressU[stage] = value;
        break;
    case 3:
        s_block.addressV[stage] = value;
        break;
    case 4:
        s_block.mipFilter[stage] = value;
        break;
    case 5:
        s_block.minMip[stage] = value;
        break;
    case 6:
        s_block.maxMip[stage] = value;
        break;
    case 7:
        s_block.mipBias[stage] = value;
        break;
    case 8:
        s_block.maxAnisotropy[stage] = value;
        break;
    default:
        // Returns instead of breaking out, so an unknown kind does not mark the sampler.
        return;
    }
    // A stage without a texture takes its sampler when one is bound there.
    if (GPUTexture_GetStage(stage) != nullptr)
        s_dirty |= D3DDIRTY_SAMPLER0 << stage;
}

// Brings the GPU in line with the state block before a draw. The constant blocks belong to the
// built-in shaders and are skipped for a game shader; the state objects apply to both.
void D3DStateManager::Flush(bool builtinShader)
{
    // Without a device the bits stay set, so the changes are sent once there is one.
    if (s_dirty == 0 || GR_D3D_Device == nullptr)
        return;
    if (builtinShader) {
        if ((s_dirty & D3DDIRTY_MATRICES) != 0)
            UpdateMatrices();
        if ((s_dirty & D3DDIRTY_VERTEX_MATERIAL) != 0)
            UpdateVertexMaterial();
        if ((s_dirty & D3DDIRTY_LIGHTING) != 0)
            UpdateLighting();
        if ((s_dirty & D3DDIRTY_PIXEL_MATERIAL) != 0)
            UpdatePixelMaterial();
    }
    if ((s_dirty & D3DDIRTY_BLEND) != 0) {
        CreateBlendState();
        static constexpr float kFactor[4] = {0, 0, 0, 0};
        HostGpu_SetBlendState(GR_D3D_Device, s_blend, kFactor, 0xFFFFFFFFu);
    }
    if ((s_dirty & D3DDIRTY_DEPTH) != 0) {
        // With depth or stencil in use on the window's depth target, the screen copy gets its
        // depth buffer before the state that relies on it is bound.
        if ((s_block.depthEnable || s_block.stencilEnable) && GPUTexture_IsWindow(RenderTarget_GetDepth()))
            Display_GiveScreenCopyDepth();
        CreateDepthStencilState();
        HostGpu_SetDepthStencilState(GR_D3D_Device, s_depth, static_cast<uint32_t>(s_block.stencilRef));
    }
    if ((s_dirty & D3DDIRTY_RASTER) != 0) {
        CreateRasterizerState();
        HostGpu_SetRasterizerState(GR_D3D_Device, s_raster);
    }
    if ((s_dirty & D3DDIRTY_SAMPLERS) != 0) {
        const int count = CreateSamplers();
        // Binding starts at stage 0, so the count has to reach the highest rebuilt stage.
        if (count > 0)
            HostGpu_SetSamplers(GR_D3D_Device, 0, count, s_samplers);
    }
    // After a draw with a game shader the constant bits are kept, since those blocks were not
    // sent; the next built-in draw then picks them up.
    s_dirty = builtinShader ? 0 : s_dirty & D3DDIRTY_CONSTANTS;
}

// Sets the fields below and leaves the rest, such as fog, alpha test, stencil and samplers, at
// their current values. All groups except matrices and lights are marked, so the next Flush sends
// those values again too.
void D3DStateManager::Reset()
{
    s_dirty |= D3DDIRTY_ALL_BUT_MATRICES_AND_LIGHTS;
    s_block.lightingEnable = true;
    s_block.blendEnable = false;
    s_block.depthEnable = true;
    s_block.fillMode = 3;
    s_block.sourceBlend = 2;
    s_block.destinationBlend = 1;
    s_block.sourceBlendAlpha = 2;
    s_block.destinationBlendAlpha = 1;
    s_block.cullMode = 0;
}

// There is one slot and no stack: a second save overwrites the first, so save and restore pairs
// cannot be nested.
void D3DStateManager::SaveBlock()
{
    s_saved = s_block;
}

void D3DStateManager::RestoreBlock()
{
    s_block = s_saved;
    // The two blocks are not compared, so everything they cover is marked. Constant blocks whose
    // bytes did not change are still not written again, thanks to the check in WriteConstants.
    s_dirty |= D3DDIRTY_ALL_BUT_MATRICES_AND_LIGHTS;
}

// Releases every object made here and clears the pointers, so that later calls create them anew.
// The state block and s_dirty stay as they are: an object comes back when its bit is marked, so
// the caller has to mark the bits before drawing again.
void D3DStateManager::ReleaseObjects()
{
    HostGpu_Release(s_blend);
    HostGpu_Release(s_depth);
    HostGpu_Release(s_raster);
    s_blend = nullptr;
    s_depth = nullptr;
    s_raster = nullptr;
    // Taken by reference to the pointer, so that the assignment clears the array's entry and not a
    // copy.
    for (HostGpuSamplerState*& sampler : s_samplers) {
        HostGpu_Release(sampler);
        sampler = nullptr;
    }
    for (ConstantBuffer* constants :
         {&s_matrixBuffer, &s_pixelMaterialBuffer, &s_vertexMaterialBuffer, &s_lightingBuffer}) {
        if (constants->buffer != nullptr)
            HostGpuBuffer_Release(GR_D3D_Device, constants->buffer);
        constants->buffer = nullptr;
    }
}

uint32_t D3DStateManager::DirtyMask()
{
    return s_dirty;
}

// Adds bits to those already set; it is the way to announce changes kept outside the state block,
// such as matrices and lights.
void D3DStateManager::MarkDirty(uint32_t bits)
{
    s_dirty |= bits;
}

const D3DStateBlock& D3DStateManager::Block()
{
    return s_block;
}

bool D3DStateManager::LightingEnabled()
{
    return s_block.lightingEnable;
}

int32_t D3DStateManager::MapBlendFactor(int32_t value)
{
    // Values 12 and 13 and those outside 2..15 become 1, so the creation call gets a factor from
    // the accepted set.
    if ((value >= 2 && value <= 11) || value == 14 || value == 15)
        return value;
    return 1;
}

// Direct3D takes no colour factors for the alpha channel, so they are folded into their alpha
// counterparts: 3 becomes 5, 4 becomes 6, 9 becomes 7 and 10 becomes 8. Unlisted values become 1.
int32_t D3DStateManager::MapAlphaBlendFactor(int32_t value)
{
    switch (value) {
    case 2:
        return 2;
    case 3:
    case 5:
        return 5;
    case 4:
    case 6:
        return 6;
    case 7:
    case 9:
        return 7;
    case 8:
    case 10:
        return 8;
    case 11:
        return 11;
    case 14:
        return 14;
    case 15:
        return 15;
    default:
        return 1;
    }
}

int32_t D3DStateManager::MapComparison(int32_t value)
{
    // Anything outside 1..7, including 0, becomes 8.
    return value >= 1 && value <= 7 ? value : 8;
}

int32_t D3DStateManager::MapStencilOp(int32_t value)
{
    // Anything outside 2..8 becomes 1.
    return value >= 2 && value <= 8 ? value : 1;
}

// Shows a message for a failed call and returns, so callers that need the object still have to
// test its pointer.
void D3D_CheckResult(int32_t result, const char* call, const char* path, int line)
{
    // An HRESULT is a failure when negative; positive codes are successes too.
    if (result >= 0)
        return;
    const char* name = path != nullptr ? path : "";
    // Leaves name at the last separator, which is kept: src/render/Matrix.cpp is shown as
    // /Matrix.cpp. A path without a separator is shown whole.
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            name = p;
    }
    char text[1024];
    // snprintf cuts a long text at the buffer's end and still terminates it.
    snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
             static_cast<uint32_t>(result), call != nullptr ? call : "", line, name);
    ShowMessageBox(text);
}
