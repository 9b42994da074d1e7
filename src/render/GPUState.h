// The render-state cache: numbered render states and per-stage sampler
// states in the shape of a fixed-function pipeline, and the stack of saved
// state sets. What drawing asks for in its own terms (blend modes, fog,
// filtering) is set through GraphicsState.h, and these states carry it to
// the device.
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

class Buffer_Standard;

#include <bit>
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

// The device's numbers for the blend factors that RS_SRCBLEND and its kin
// hold (the ones the renderer itself names).
enum BlendFactorNumber {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_INV_SRC_COLOUR = 4,
    BLEND_SRC_ALPHA = 5,
    BLEND_INV_SRC_ALPHA = 6,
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

// Indices outside 0..35, stages outside 0..7 and kinds outside 0..9 are
// ignored by the setters and read as 0.
void GPUState_SetRenderState(int index, int32_t value);
// The word of a state that holds a float (fog start and end, mip bias and
// the mip bounds): the float's bits.
constexpr int32_t GPUState_FloatWord(float value)
{
    return std::bit_cast<int32_t>(value);
}
// The float a state word holds (GPUState_FloatWord's inverse).
constexpr float GPUState_WordFloat(int32_t word)
{
    return std::bit_cast<float>(word);
}
int32_t GPUState_GetRenderState(int index);
// The wanted values of render states 1 to 35, one 32-bit word each (the
// debugger's state dump).
void GPUState_WriteRenderStates(Buffer_Standard* buffer);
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
