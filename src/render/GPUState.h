// The render-state cache: numbered render states and per-stage sampler
// states in the shape of a fixed-function pipeline, the stack of saved state
// sets, the viewport record, the back-buffer size, the default 2D projection
// with its visible region, and the world-space cull rectangle.
//
// Setters record a wanted value and a dirty bit and never touch the device;
// GPUState_Flush (run by the vertex batch before it draws) sends the dirty
// states, in index order, to the D3DStateManager. A state set to a new value
// and back to the value last sent before a flush is not dirty and costs
// nothing.
//
// Stack: 32 levels of the wanted render and sampler states. Pushing onto a
// full stack and popping an empty one are refused with their console lines;
// a refused pop leaves every state as it is.
//
// Main thread only.
#pragma once

#include <cstdint>

enum RenderStateIndex {
    RS_RESERVED0 = 0,
    RS_ZTESTENABLE = 1,
    RS_FILLMODE = 2,
    RS_SHADEMODE = 3,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_RESERVED14 = 14,
    RS_FOGCOLOR = 15,
    RS_FOGVERTEXMODE = 16,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_RESERVED19 = 19,
    RS_RESERVED20 = 20,
    RS_LIGHTING = 21,
    RS_RESERVED22 = 22,
    RS_RESERVED23 = 23,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
    RS_COUNT = 36,
};

enum SamplerStateKind {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISOTROPY = 8,
    SS_MIPENABLE = 9,
    SS_KIND_COUNT = 10,
};

enum { GPU_SAMPLER_STAGES = 8, GPU_SAMPLER_STATES = GPU_SAMPLER_STAGES * SS_KIND_COUNT, GPU_STATE_STACK_SIZE = 32 };

// The 3D-mode flag of drawing (set by the drawing layer's 3D switch): depth
// tests and the perspective projection apply only while it is on.
extern bool Graphics_3DMode;

// Indices outside 0..35, stages outside 0..7 and kinds outside 0..9 are
// ignored by the setters and read as 0.
void GPUState_SetRenderState(int index, int32_t value);
int32_t GPUState_GetRenderState(int index);
void GPUState_SetSamplerState(int stage, int kind, int32_t value);
int32_t GPUState_GetSamplerState(int stage, int kind);
// The value last sent to the D3DStateManager.
int32_t GPUState_GetAppliedRenderState(int index);
// True while any state waits for a flush.
bool GPUState_IsDirty();

void GPUState_Flush();
// Marks every render state and the samplers of stage 0 dirty and flushes.
void GPUState_ForceApply();
// Every state to its default, every bit dirty, the stack emptied.
void GPUState_Reset();
// False, with "GPU state stack has run out of space\n" on the debug console,
// when 32 levels are in use.
bool GPUState_Push();
// False, with "Attempting to drop below bottom of GPU state stack\n" on the
// debug console and nothing changed, when the stack is empty; otherwise the
// states of the level popped are set again (as setters, so only the ones
// that differ become dirty).
bool GPUState_Pop();
int GPUState_GetStackDepth();

// Blend modes: 0 normal, 1 add, 2 max, 3 subtract.
struct BlendFactors {
    int source;
    int destination;
};
// A mode's source and destination factors; any other mode is the normal one.
BlendFactors Graphics_BlendModeFactors(int mode);
void Graphics_SetBlendMode(int mode);
void Graphics_SetBlendModeExt(int source, int destination);
void Graphics_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void Graphics_SetAlphaTestEnable(bool enable);
void Graphics_SetAlphaTestRef(int32_t value);
bool Graphics_GetAlphaTestEnable();
int32_t Graphics_GetAlphaTestRef();
void Graphics_SetCulling(bool enable);
void Graphics_SetShading(bool smooth);
void Graphics_SetLighting(bool enable);
void Graphics_SetZWriteEnable(bool enable);
void Graphics_SetZTestEnable(bool enable);
void Graphics_SetPerspective(bool enable);
bool Graphics_GetPerspective();
// Start and end are taken as signed 16-bit whole numbers.
void Graphics_SetFog(bool enable, uint32_t colour, int32_t start, int32_t end);
struct FogSettings {
    bool enable;
    uint32_t colour; // 0xAABBGGRR, alpha 255
    float start, end;
};
FogSettings Graphics_GetFog();
void Graphics_SetInterpolation(bool on);
void Graphics_SetInterpolationExt(int stage, bool on);
void Graphics_SetTextureRepeat(bool on);
void Graphics_SetTextureRepeatExt(int stage, bool on);
bool Graphics_GetInterpolation();
bool Graphics_GetTextureRepeat();
// The creation flags' texture interpolation default (Graphics_RestoreStates).
void Graphics_SetInterpolationDefault(bool on);
bool Graphics_GetInterpolationDefault();
void Graphics_FlushBatch();
// 0 without a device, else 1.
int Graphics_RestoreStates();

struct ViewRect {
    int32_t x, y, width, height;
};
void Graphics_SetViewport(int x, int y, int width, int height);
ViewRect Graphics_GetViewport();
void Graphics_GetBackbufferSize(int* width, int* height);
void Graphics_SetBackbufferSize(int width, int height);
void Graphics_SetDefaultProjection(float x, float y, float width, float height, float angle);
struct ProjectionRegion {
    float x, y, width, height, angle;
};
ProjectionRegion Graphics_GetDefaultProjection();
struct ProjectionRecord {
    bool orthographic;
    float zNear, zFar;
};
ProjectionRecord Graphics_GetProjectionRecord();
// The legacy projections keep their own record.
void Graphics_SetProjectionRecord(bool orthographic, float zNear, float zFar);
void Graphics_SetVisibleRegion(float x, float y, float width, float height, float angle);
struct IntRect {
    int32_t left, top, right, bottom;
};
IntRect Graphics_GetVisibleRegion();
// The visible region as given (frame drawing hands each pass its rectangle).
void Graphics_SetVisibleRect(const IntRect& rect);
void Graphics_MarkCullRectDirty();
void Graphics_UpdateCullRect();
IntRect Graphics_GetCullRect();
