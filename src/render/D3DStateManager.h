// The D3DStateManager: turns the numbered render and sampler states into
// the device's blend, depth-stencil, rasterizer and sampler state objects,
// and fills the constant buffers of the built-in shaders (matrices, fog,
// alpha test, lighting).
//
// It keeps one description block and a dirty mask; Flush rebuilds and binds
// only what is dirty. The block survives device loss; the objects do not
// (ReleaseObjects) and come back because recovery sets the whole mask.
//
// Constant buffers are written in the packing of the built-in shaders'
// blocks: matrices 192 bytes (world, world x view, world x view x
// projection, each row-major); vertex material 16 bytes {lightingenable,
// fogenable, fogstart, rcpfogrange}; pixel material 32 bytes {fogenable,
// fogcol r g b, alphatestenable, alpharef, pad, pad}; lighting 528 bytes
// {ambient, 8 directional then 8 point records of {posdir xyz, range,
// colour rgba}}.
//
// Main thread only.
#pragma once

#include <cstdint>

enum : uint32_t {
    D3DDIRTY_MATRICES = 1,
    D3DDIRTY_BLEND = 2,
    D3DDIRTY_DEPTH = 4,
    D3DDIRTY_RASTER = 8,
    D3DDIRTY_SAMPLER0 = 0x10,  // << stage
    D3DDIRTY_SAMPLERS = 0xFF0,
    D3DDIRTY_PIXEL_MATERIAL = 0x1000,
    D3DDIRTY_VERTEX_MATERIAL = 0x2000,
    D3DDIRTY_LIGHTING = 0x4000,
    D3DDIRTY_ALL_BUT_MATRICES_AND_LIGHTS = 0x3FFE,
    D3DDIRTY_CONSTANTS = 0x7001,
};

// The light table the 3D drawing layer writes: 8 lights and the ambient
// colour (floats 0..1, red first).
struct LightEntry {
    bool enabled;
    int32_t kind;  // 0 directional, 1 point
    float posdir[3];
    float range;
    float colour[4];
};
struct LightTable {
    LightEntry lights[8];
    float ambient[4];
};
extern LightTable g_LightTable;

// The description block, in the order it is saved and restored.
struct D3DStateBlock {
    int32_t sourceBlend, destinationBlend, sourceBlendAlpha, destinationBlendAlpha;
    int32_t writeMask;
    bool blendEnable;
    bool depthEnable;
    int32_t depthFunction;
    bool depthWrite;
    bool lightingEnable;
    int32_t cullMode;
    int32_t fillMode;
    int32_t magFilter[8], minFilter[8], mipFilter[8], addressU[8], addressV[8];
    int32_t minMip[8], maxMip[8], mipBias[8];  // float bits
    int32_t maxAnisotropy[8];
    bool alphaTestEnable;
    int32_t alphaRef;
    bool fogEnable;
    uint32_t fogColour;
    int32_t fogStart, fogEnd;  // float bits
    bool stencilEnable;
    int32_t stencilRef;
    uint32_t stencilReadMask, stencilWriteMask;
    int32_t stencilFunction, stencilFail, stencilDepthFail, stencilPass;
};

struct D3DStateManager {
    static void SetRenderState(int index, int32_t value);
    static void SetSamplerState(int stage, int kind, int32_t value);
    // Rebuilds and binds what is dirty; without a device nothing happens and
    // the mask stays.
    static void Flush(bool builtinShader);
    static void Reset();
    static void SaveBlock();
    static void RestoreBlock();
    static void ReleaseObjects();

    static uint32_t DirtyMask();
    static void MarkDirty(uint32_t bits);
    static const D3DStateBlock& Block();
    static bool LightingEnabled();

    // Engine value to device value.
    static int32_t MapBlendFactor(int32_t value);
    static int32_t MapAlphaBlendFactor(int32_t value);
    static int32_t MapComparison(int32_t value);
    static int32_t MapStencilOp(int32_t value);
};

// Reports a failed device call ("Win32 function failed: HRESULT: 0x%x\n\n
// Call: %s at line %d in file %s") on the debug console; a result of 0 or
// above is not a failure.
void D3D_CheckResult(int32_t result, const char* call, const char* path, int line);
