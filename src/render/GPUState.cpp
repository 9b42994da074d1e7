// The render-state cache (see GPUState.h).
#include "render/GPUState.h"

#include <cstring>

#include "buffer/Buffer.h"
#include "console/Console.h"
#include "render/D3DStateManager.h"
#include "render/GraphicsState.h"

namespace {

// The state tables hold 32-bit integers, so float states are stored as their bit patterns.
constexpr int32_t kFloatZero = GPUState_FloatWord(0.0f);
constexpr int32_t kFloatOne = GPUState_FloatWord(1.0f);
constexpr int32_t kFloatSixteen = GPUState_FloatWord(16.0f);

// In RenderStateIndex order, so a new state needs its default at the same position. Entries 6 and
// 7, for instance, are 5 and 6: BLEND_SRC_ALPHA and BLEND_INV_SRC_ALPHA.
constexpr int32_t kRenderDefaults[RS_COUNT] = {
    0,         0, 3, 2, 1, 0, 5,  6, 0, 4, 0, 5, 1, 0,  0,  0, 1, kFloatZero,
    kFloatOne, 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6,
};
// One stage's defaults in SamplerStateKind order, repeated for the 8 stages through i %
// SS_KIND_COUNT. The last, SS_MIPENABLE, is 2, which GPUTexture_SetStage hands on as its mip
// choice.
constexpr int32_t kSamplerDefaults[SS_KIND_COUNT] = {1, 1, 0, 0, 1, kFloatZero, kFloatSixteen, kFloatZero, 16, 2};

// Sampler states lie flat at stage * 10 + kind: stage 2, kind 3 is entry 23.
struct StateSet {
    int32_t render[RS_COUNT];
    int32_t sampler[GPU_SAMPLER_STATES];
};

// The setters keep a dirty bit set while wanted differs from applied. Reset and ForceApply also
// set bits for equal values, to have them sent again.
struct GPUStateCache {
    uint64_t renderDirty;
    uint64_t samplerDirty[2];  // bits 0..63 and 64..79
    StateSet applied;
    StateSet wanted;
    StateSet stack[GPU_STATE_STACK_SIZE];
    int depth;
};

// Starts with applied equal to wanted and no dirty bits, so a flush before the first change or
// reset sends nothing.
GPUStateCache s_state = [] {
    GPUStateCache cache{};
    for (int i = 0; i < RS_COUNT; ++i)
        cache.applied.render[i] = cache.wanted.render[i] = kRenderDefaults[i];
    for (int i = 0; i < GPU_SAMPLER_STATES; ++i)
        cache.applied.sampler[i] = cache.wanted.sampler[i] = kSamplerDefaults[i % SS_KIND_COUNT];
    return cache;
}();

void SetBit(uint64_t* mask, int bit, bool on)
{
    // The 1 must be 64 bits wide, since bit numbers run up to 63.
    const uint64_t b = uint64_t{1} << bit;
    if (on)
        *mask |= b;
    else
        *mask &= ~b;
}

void SetSamplerIndex(int index, int32_t value)
{
    // An unchanged value leaves the dirty bit alone, so a bit forced by GPUState_Reset survives
    // until the flush.
    if (value == s_state.wanted.sampler[index])
        return;
    // Entry 73 (stage 7, kind 3) is bit 9 of the second word.
    SetBit(&s_state.samplerDirty[index / 64], index % 64, value != s_state.applied.sampler[index]);
    s_state.wanted.sampler[index] = value;
}

}  // namespace

void GPUState_SetRenderState(int index, int32_t value)
{
    if (index < 0 || index >= RS_COUNT || value == s_state.wanted.render[index])
        return;
    SetBit(&s_state.renderDirty, index, value != s_state.applied.render[index]);
    s_state.wanted.render[index] = value;
}

int32_t GPUState_GetRenderState(int index)
{
    return index >= 0 && index < RS_COUNT ? s_state.wanted.render[index] : 0;
}

void GPUState_WriteRenderStates(Buffer_Standard* buffer)
{
    for (int index = 1; index < RS_COUNT; ++index) {
        const int32_t value = s_state.wanted.render[index];
        buffer->WriteData(&value, 4, 1);
    }
}

int32_t GPUState_GetAppliedRenderState(int index)
{
    return index >= 0 && index < RS_COUNT ? s_state.applied.render[index] : 0;
}

void GPUState_SetSamplerState(int stage, int kind, int32_t value)
{
    if (stage < 0 || stage >= GPU_SAMPLER_STAGES || kind < 0 || kind >= SS_KIND_COUNT)
        return;
    SetSamplerIndex(stage * SS_KIND_COUNT + kind, value);
}

int32_t GPUState_GetSamplerState(int stage, int kind)
{
    if (stage < 0 || stage >= GPU_SAMPLER_STAGES || kind < 0 || kind >= SS_KIND_COUNT)
        return 0;
    return s_state.wanted.sampler[stage * SS_KIND_COUNT + kind];
}

bool GPUState_IsDirty()
{
    return (s_state.renderDirty | s_state.samplerDirty[0] | s_state.samplerDirty[1]) != 0;
}

void GPUState_Flush()
{
    if (s_state.renderDirty != 0) {
        for (int i = 0; i < RS_COUNT; ++i) {
            if ((s_state.renderDirty >> i & 1) == 0)
                continue;
            D3DStateManager::SetRenderState(i, s_state.wanted.render[i]);
            // Recording the sent value here is what lets a later setter recognise a return to it
            // and clear the bit.
            s_state.applied.render[i] = s_state.wanted.render[i];
        }
        s_state.renderDirty = 0;
    }
    if ((s_state.samplerDirty[0] | s_state.samplerDirty[1]) != 0) {
        for (int i = 0; i < GPU_SAMPLER_STATES; ++i) {
            if ((s_state.samplerDirty[i / 64] >> (i % 64) & 1) == 0)
                continue;
            D3DStateManager::SetSamplerState(i / SS_KIND_COUNT, i % SS_KIND_COUNT, s_state.wanted.sampler[i]);
            s_state.applied.sampler[i] = s_state.wanted.sampler[i];
        }
        s_state.samplerDirty[0] = s_state.samplerDirty[1] = 0;
    }
}

void GPUState_ForceApply()
{
    s_state.renderDirty = (uint64_t{1} << RS_COUNT) - 1;
    // Or-ed in, unlike the render mask, so that pending changes of stages 1 to 7 stay marked and
    // go out in the same flush. The mask is the ten low bits, 0x3FF.
    s_state.samplerDirty[0] |= (uint64_t{1} << SS_KIND_COUNT) - 1;
    GPUState_Flush();
}

void GPUState_Reset()
{
    // Runs before the defaults are written, so they overwrite whatever it leaves in this cache.
    Graphics_ResetWantedStates();
    s_state.renderDirty = (uint64_t{1} << RS_COUNT) - 1;
    s_state.samplerDirty[0] = ~uint64_t{0};
    // 80 - 64 leaves 16 bits in the second word, 0xFFFF.
    s_state.samplerDirty[1] = (uint64_t{1} << (GPU_SAMPLER_STATES - 64)) - 1;
    for (int i = 1; i < RS_COUNT; ++i)
        s_state.applied.render[i] = kRenderDefaults[i];
    for (int i = 0; i < GPU_SAMPLER_STATES; ++i)
        s_state.applied.sampler[i] = kSamplerDefaults[i % SS_KIND_COUNT];
    // Both sets now agree, yet the bits stay on: nothing has been sent here, and the next flush
    // delivers the full defaults.
    s_state.wanted = s_state.applied;
    s_state.depth = 0;
}

bool GPUState_Push()
{
    if (s_state.depth >= GPU_STATE_STACK_SIZE) {
        DebugConsole->Output("GPU state stack has run out of space\n");
        return false;
    }
    // Saves the wanted values, so changes not yet flushed are part of the level. depth is the
    // index of the next free level.
    s_state.stack[s_state.depth++] = s_state.wanted;
    return true;
}

bool GPUState_Pop()
{
    // An empty stack holds no saved set: level 0 is whatever was pushed
    // there last, long gone, so setting it again would bring back stale
    // states. The pop is refused and the states stay.
    if (s_state.depth <= 0) {
        DebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
        return false;
    }
    --s_state.depth;
    const StateSet& saved = s_state.stack[s_state.depth];
    // Going through the setters compares with what was last sent: a state changed and restored
    // without a flush in between ends up clean.
    for (int i = 0; i < RS_COUNT; ++i)
        GPUState_SetRenderState(i, saved.render[i]);
    for (int i = 0; i < GPU_SAMPLER_STATES; ++i)
        SetSamplerIndex(i, saved.sampler[i]);
    return true;
}

int GPUState_GetStackDepth()
{
    return s_state.depth;
}
