// The render states as drawing sets them (see GraphicsState.h).
#include "render/GraphicsState.h"

#include <cstring>

#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/VertexBuilder.h"

// Starts off, so a wanted depth test is only remembered until the flag is on and the state is set
// again.
bool Graphics_3DMode = false;

namespace {

// Companion flags.
bool s_interpolation[GPU_SAMPLER_STAGES] = {true, true, true, true, true, true, true, true};
// Clamping is the default on each stage, while filtering starts on.
bool s_repeat[GPU_SAMPLER_STAGES] = {};
bool s_depthTestWanted = true;
bool s_perspectiveWanted = true;
// Start and end stay floats here but hold whole 16-bit values once Graphics_SetFog has run, so
// Graphics_RestoreStates can pass them back through integers without loss.
FogSettings s_fog = {false, 0, 0.0f, 1.0f};
bool s_interpolationDefault = false;

}  // namespace

// Changes only the remembered values and sends nothing to the render-state cache. The
// interpolation default is left alone, because it is a setting rather than a current state.
void Graphics_ResetWantedStates()
{
    for (bool& flag : s_interpolation)
        flag = true;
    for (bool& flag : s_repeat)
        flag = false;
    s_perspectiveWanted = true;
    s_depthTestWanted = true;
    s_fog = {false, 0, 0.0f, 1.0f};
}

BlendFactors Graphics_BlendModeFactors(int mode)
{
    switch (mode) {
    case 1:
        return {BLEND_SRC_ALPHA, BLEND_ONE};
    case 2:
        return {BLEND_SRC_ALPHA, BLEND_INV_SRC_COLOUR};
    case 3:
        return {BLEND_ZERO, BLEND_INV_SRC_COLOUR};
    default:
        return {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA};
    }
}

void Graphics_SetBlendMode(int mode)
{
    const BlendFactors factors = Graphics_BlendModeFactors(mode);
    Graphics_SetBlendModeExt(factors.source, factors.destination);
}

void Graphics_SetBlendModeExt(int source, int destination)
{
    // Colour and alpha get the same pair of factors, so both channels blend by one rule; changing
    // only the first two would leave alpha on the previous mode.
    GPUState_SetRenderState(RS_SRCBLEND, source);
    GPUState_SetRenderState(RS_DESTBLEND, destination);
    GPUState_SetRenderState(RS_SRCBLENDALPHA, source);
    GPUState_SetRenderState(RS_DESTBLENDALPHA, destination);
}

void Graphics_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha)
{
    // One bit per channel: red and alpha alone give 1 + 8 = 9, all four give 15.
    GPUState_SetRenderState(RS_COLORWRITEENABLE, (red ? 1 : 0) + (green ? 2 : 0) + (blue ? 4 : 0) + (alpha ? 8 : 0));
}

void Graphics_SetAlphaTestEnable(bool enable)
{
    if (GR_D3D_Device != nullptr)
        GPUState_SetRenderState(RS_ALPHATESTENABLE, enable ? 1 : 0);
}

void Graphics_SetAlphaTestRef(int32_t value)
{
    GPUState_SetRenderState(RS_ALPHAREF, value);
}

bool Graphics_GetAlphaTestEnable()
{
    return GPUState_GetRenderState(RS_ALPHATESTENABLE) != 0;
}

int32_t Graphics_GetAlphaTestRef()
{
    return GPUState_GetRenderState(RS_ALPHAREF);
}

void Graphics_SetCulling(bool enable)
{
    GPUState_SetRenderState(RS_CULLMODE, enable ? 2 : 0);
}

void Graphics_SetShading(bool smooth)
{
    GPUState_SetRenderState(RS_SHADEMODE, smooth ? 2 : 1);
}

void Graphics_SetLighting(bool enable)
{
    GPUState_SetRenderState(RS_LIGHTING, enable ? 1 : 0);
}

void Graphics_SetZWriteEnable(bool enable)
{
    GPUState_SetRenderState(RS_ZWRITEENABLE, enable ? 1 : 0);
}

void Graphics_SetZTestEnable(bool enable)
{
    // The wish is stored even outside 3D mode, where the state sent is 0. Graphics_RestoreStates
    // combines it with the flag again later.
    s_depthTestWanted = enable;
    GPUState_SetRenderState(RS_ZTESTENABLE, Graphics_3DMode && enable ? 1 : 0);
}

void Graphics_SetPerspective(bool enable)
{
    // Nothing is sent here: the value is read by Graphics_SetDefaultProjection, so a change shows
    // only when that runs again in 3D mode.
    s_perspectiveWanted = enable;
}

bool Graphics_GetPerspective()
{
    return s_perspectiveWanted;
}

void Graphics_SetFog(bool enable, uint32_t colour, int32_t start, int32_t end)
{
    // Only the low 16 bits count and are read as signed: 40000 becomes -25536, while -5 stays -5.
    s_fog.start = static_cast<float>(static_cast<int16_t>(start & 0xFFFF));
    s_fog.end = static_cast<float>(static_cast<int16_t>(end & 0xFFFF));
    // Alpha is forced to 255 whatever the caller passes, so giving a stored colour back leaves it
    // the same.
    s_fog.colour = 0xFF000000u | colour;
    s_fog.enable = enable;
    // The settings are recorded before this exit, so Graphics_GetFog still returns the given
    // colour and range while fog is off.
    if (!enable) {
        GPUState_SetRenderState(RS_FOGENABLE, 0);
        return;
    }
    GPUState_SetRenderState(RS_FOGENABLE, 1);
    GPUState_SetRenderState(RS_FOGVERTEXMODE, 3);
    GPUState_SetRenderState(RS_FOGCOLOR, static_cast<int32_t>(s_fog.colour));
    // The states are passed as integers, so the float distances go through GPUState_FloatWord
    // instead of a numeric cast.
    GPUState_SetRenderState(RS_FOGSTART, GPUState_FloatWord(s_fog.start));
    GPUState_SetRenderState(RS_FOGEND, GPUState_FloatWord(s_fog.end));
}

FogSettings Graphics_GetFog()
{
    return s_fog;
}

void Graphics_SetInterpolationExt(int stage, bool on)
{
    // A stage out of range is ignored, which protects both the array and the sampler states.
    if (stage < 0 || stage >= GPU_SAMPLER_STAGES)
        return;
    s_interpolation[stage] = on;
    GPUState_SetSamplerState(stage, SS_MAGFILTER, on ? 1 : 0);
    GPUState_SetSamplerState(stage, SS_MINFILTER, on ? 1 : 0);
}

void Graphics_SetInterpolation(bool on)
{
    for (int stage = 0; stage < GPU_SAMPLER_STAGES; ++stage)
        Graphics_SetInterpolationExt(stage, on);
}

void Graphics_SetTextureRepeatExt(int stage, bool on)
{
    if (stage < 0 || stage >= GPU_SAMPLER_STAGES)
        return;
    s_repeat[stage] = on;
    // The value is inverted against the flag: 0 repeats and 1 clamps.
    GPUState_SetSamplerState(stage, SS_ADDRESSU, on ? 0 : 1);
    GPUState_SetSamplerState(stage, SS_ADDRESSV, on ? 0 : 1);
}

void Graphics_SetTextureRepeat(bool on)
{
    for (int stage = 0; stage < GPU_SAMPLER_STAGES; ++stage)
        Graphics_SetTextureRepeatExt(stage, on);
}

bool Graphics_GetInterpolation()
{
    // Stage 0 answers for all stages; one set differently through the Ext call does not show here.
    return s_interpolation[0];
}

bool Graphics_GetTextureRepeat()
{
    return s_repeat[0];
}

bool Graphics_GetInterpolationDefault()
{
    return s_interpolationDefault;
}

void Graphics_SetInterpolationDefault(bool on)
{
    s_interpolationDefault = on;
}

void Graphics_FlushBatch()
{
    VertexBuilder_Flush();
}

int Graphics_RestoreStates()
{
    if (GR_D3D_Device == nullptr)
        return 0;
    // The reset comes first, since the states set after it would otherwise be lost.
    D3DStateManager::Reset();
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GPUState_SetRenderState(RS_ZTESTENABLE, Graphics_3DMode && s_depthTestWanted ? 1 : 0);
    const FogSettings fog = s_fog;
    Graphics_SetFog(fog.enable, fog.colour, static_cast<int32_t>(fog.start), static_cast<int32_t>(fog.end));
    GPUTexture_Bind(0, nullptr);
    // Filtering goes back to the default on all stages, not to what each stage had before.
    Graphics_SetInterpolation(s_interpolationDefault);
    Graphics_FlushBatch();
    // Stage 0's repeat setting is spread over all stages, so differences between stages end here.
    Graphics_SetTextureRepeat(s_repeat[0]);
    // Comes last, after every state above has been set.
    GPUState_ForceApply();
    return 1;
}
