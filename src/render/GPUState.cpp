// The render-state cache (see GPUState.h).
#include "render/GPUState.h"

#include <cmath>
#include <cstring>

#include "debug/Console.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/GPUTexture.h"
#include "render/Matrices.h"
#include "render/VertexBuilder.h"

bool Graphics_3DMode = false;

namespace {

constexpr int32_t kFloatZero = 0;
constexpr int32_t kFloatOne = 0x3F800000;
constexpr int32_t kFloatSixteen = 0x41800000;

constexpr int32_t kRenderDefaults[RS_COUNT] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, kFloatZero, kFloatOne,
    0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6,
};
constexpr int32_t kSamplerDefaults[SS_KIND_COUNT] = {1, 1, 0, 0, 1, kFloatZero, kFloatSixteen, kFloatZero, 16, 2};

struct StateSet {
    int32_t render[RS_COUNT];
    int32_t sampler[GPU_SAMPLER_STATES];
};

struct GPUStateCache {
    uint64_t renderDirty;
    uint64_t samplerDirty[2]; // bits 0..63 and 64..79
    StateSet applied;
    StateSet wanted;
    StateSet stack[GPU_STATE_STACK_SIZE];
    int depth;
};

GPUStateCache s_state = [] {
    GPUStateCache cache{};
    for (int i = 0; i < RS_COUNT; ++i)
        cache.applied.render[i] = cache.wanted.render[i] = kRenderDefaults[i];
    for (int i = 0; i < GPU_SAMPLER_STATES; ++i)
        cache.applied.sampler[i] = cache.wanted.sampler[i] = kSamplerDefaults[i % SS_KIND_COUNT];
    return cache;
}();

// Companion flags.
bool s_interpolation[GPU_SAMPLER_STAGES] = {true, true, true, true, true, true, true, true};
bool s_repeat[GPU_SAMPLER_STAGES] = {};
bool s_depthTestWanted = true;
bool s_perspectiveWanted = true;
FogSettings s_fog = {false, 0, 0.0f, 1.0f};
bool s_interpolationDefault = false;

// View records.
ViewRect s_viewport = {-1, -1, -1, -1};
int s_backbufferWidth = 0;
int s_backbufferHeight = 0;
ProjectionRegion s_projection = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
ProjectionRecord s_projectionRecord = {true, 1.0f, 32000.0f};
IntRect s_visible = {};
IntRect s_cull = {};
bool s_cullStale = true;

void SetBit(uint64_t* mask, int bit, bool on)
{
    const uint64_t b = uint64_t{1} << bit;
    if (on)
        *mask |= b;
    else
        *mask &= ~b;
}

void SetSamplerIndex(int index, int32_t value)
{
    if (value == s_state.wanted.sampler[index])
        return;
    SetBit(&s_state.samplerDirty[index / 64], index % 64, value != s_state.applied.sampler[index]);
    s_state.wanted.sampler[index] = value;
}

int32_t FloatBits(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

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
    s_state.samplerDirty[0] |= (uint64_t{1} << SS_KIND_COUNT) - 1;
    GPUState_Flush();
}

void GPUState_Reset()
{
    for (bool& flag : s_interpolation)
        flag = true;
    for (bool& flag : s_repeat)
        flag = false;
    s_perspectiveWanted = true;
    s_depthTestWanted = true;
    s_fog = {false, 0, 0.0f, 1.0f};
    s_state.renderDirty = (uint64_t{1} << RS_COUNT) - 1;
    s_state.samplerDirty[0] = ~uint64_t{0};
    s_state.samplerDirty[1] = (uint64_t{1} << (GPU_SAMPLER_STATES - 64)) - 1;
    for (int i = 1; i < RS_COUNT; ++i)
        s_state.applied.render[i] = kRenderDefaults[i];
    for (int i = 0; i < GPU_SAMPLER_STATES; ++i)
        s_state.applied.sampler[i] = kSamplerDefaults[i % SS_KIND_COUNT];
    s_state.wanted = s_state.applied;
    s_state.depth = 0;
}

bool GPUState_Push()
{
    if (s_state.depth >= GPU_STATE_STACK_SIZE) {
        DebugConsole->Output("GPU state stack has run out of space\n");
        return false;
    }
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

BlendFactors Graphics_BlendModeFactors(int mode)
{
    switch (mode) {
    case 1:
        return {5, 2};
    case 2:
        return {5, 4};
    case 3:
        return {1, 4};
    default:
        return {5, 6};
    }
}

void Graphics_SetBlendMode(int mode)
{
    const BlendFactors factors = Graphics_BlendModeFactors(mode);
    Graphics_SetBlendModeExt(factors.source, factors.destination);
}

void Graphics_SetBlendModeExt(int source, int destination)
{
    GPUState_SetRenderState(RS_SRCBLEND, source);
    GPUState_SetRenderState(RS_DESTBLEND, destination);
    GPUState_SetRenderState(RS_SRCBLENDALPHA, source);
    GPUState_SetRenderState(RS_DESTBLENDALPHA, destination);
}

void Graphics_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha)
{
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
    s_depthTestWanted = enable;
    GPUState_SetRenderState(RS_ZTESTENABLE, Graphics_3DMode && enable ? 1 : 0);
}

void Graphics_SetPerspective(bool enable)
{
    s_perspectiveWanted = enable;
}

bool Graphics_GetPerspective()
{
    return s_perspectiveWanted;
}

void Graphics_SetFog(bool enable, uint32_t colour, int32_t start, int32_t end)
{
    s_fog.start = static_cast<float>(static_cast<int16_t>(start & 0xFFFF));
    s_fog.end = static_cast<float>(static_cast<int16_t>(end & 0xFFFF));
    s_fog.colour = 0xFF000000u | colour;
    s_fog.enable = enable;
    if (!enable) {
        GPUState_SetRenderState(RS_FOGENABLE, 0);
        return;
    }
    GPUState_SetRenderState(RS_FOGENABLE, 1);
    GPUState_SetRenderState(RS_FOGVERTEXMODE, 3);
    GPUState_SetRenderState(RS_FOGCOLOR, static_cast<int32_t>(s_fog.colour));
    GPUState_SetRenderState(RS_FOGSTART, FloatBits(s_fog.start));
    GPUState_SetRenderState(RS_FOGEND, FloatBits(s_fog.end));
}

FogSettings Graphics_GetFog()
{
    return s_fog;
}

void Graphics_SetInterpolationExt(int stage, bool on)
{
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
    D3DStateManager::Reset();
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GPUState_SetRenderState(RS_ZTESTENABLE, Graphics_3DMode && s_depthTestWanted ? 1 : 0);
    const FogSettings fog = s_fog;
    Graphics_SetFog(fog.enable, fog.colour, static_cast<int32_t>(fog.start), static_cast<int32_t>(fog.end));
    GPUTexture_Bind(0, nullptr);
    Graphics_SetInterpolation(s_interpolationDefault);
    Graphics_FlushBatch();
    Graphics_SetTextureRepeat(s_repeat[0]);
    GPUState_ForceApply();
    return 1;
}

void Graphics_SetViewport(int x, int y, int width, int height)
{
    if (GR_D3D_Device == nullptr)
        return;
    Graphics_FlushBatch();
    s_viewport = {x, y, width, height};
    Graphics_SetD3DViewport(x, y, width, height);
}

ViewRect Graphics_GetViewport()
{
    return s_viewport;
}

void Graphics_GetBackbufferSize(int* width, int* height)
{
    *width = s_backbufferWidth;
    *height = s_backbufferHeight;
}

void Graphics_SetBackbufferSize(int width, int height)
{
    if (width > Display_GetDesktopWidth())
        width = Display_GetDesktopWidth();
    if (height > Display_GetDesktopHeight())
        height = Display_GetDesktopHeight();
    if (width == s_backbufferWidth && height == s_backbufferHeight)
        return;
    s_backbufferWidth = width;
    s_backbufferHeight = height;
    if (GR_D3D_Device != nullptr) {
        Graphics_FlushBatch();
        s_viewport = {0, 0, width, height};
        Graphics_SetD3DViewport(0, 0, width, height);
    }
    Graphics_SetDefaultProjection(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
}

void Graphics_SetDefaultProjection(float x, float y, float width, float height, float angle)
{
    s_projection = {x, y, width, height, angle};
    Graphics_SetVisibleRegion(x, y, width, height, angle);
    const float cx = x + width / 2.0f;
    const float cy = y + height / 2.0f;
    const float r = -(angle * 0.017453292f);
    const float up[3] = {std::sin(r), std::cos(r), 0.0f};
    const float at[3] = {cx, cy, 0.0f};
    Matrix view;
    Matrix projection;
    if (Graphics_3DMode && s_perspectiveWanted) {
        const float eye[3] = {cx, cy, -width};
        view = Matrix_LookAt(eye, at, up);
        projection = Matrix_Perspective(1.0f, height / width, 1.0f, 32000.0f);
        s_projectionRecord = {false, 1.0f, 32000.0f};
    } else {
        const float eye[3] = {cx, cy, -16000.0f};
        view = Matrix_LookAt(eye, at, up);
        projection = Matrix_Ortho(width, Graphics_3DMode ? height : -height, 1.0f, 32000.0f);
        s_projectionRecord = {true, 1.0f, 32000.0f};
    }
    Graphics_SetMatrices(view, projection);
}

ProjectionRegion Graphics_GetDefaultProjection()
{
    return s_projection;
}

ProjectionRecord Graphics_GetProjectionRecord()
{
    return s_projectionRecord;
}

void Graphics_SetProjectionRecord(bool orthographic, float zNear, float zFar)
{
    s_projectionRecord = {orthographic, zNear, zFar};
}

void Graphics_SetVisibleRegion(float x, float y, float width, float height, float angle)
{
    if (std::fabs(angle) < 0.001f) {
        s_visible = {static_cast<int32_t>(x - 0.999f), static_cast<int32_t>(y - 0.999f),
                     static_cast<int32_t>(x + width + 0.999f), static_cast<int32_t>(y + height + 0.999f)};
        return;
    }
    const float a = angle * 0.017453292f;
    const float c = std::fabs(std::cos(a));
    const float s = std::fabs(std::sin(a));
    const float w = c * width + s * height;
    const float h = s * width + c * height;
    s_visible = {static_cast<int32_t>(x + (width - w) / 2.0f), static_cast<int32_t>(y + (height - h) / 2.0f),
                 static_cast<int32_t>(x + (width + w) / 2.0f), static_cast<int32_t>(y + (height + h) / 2.0f)};
}

IntRect Graphics_GetVisibleRegion()
{
    return s_visible;
}

void Graphics_SetVisibleRect(const IntRect& rect)
{
    s_visible = rect;
}

void Graphics_MarkCullRectDirty()
{
    s_cullStale = true;
}

void Graphics_UpdateCullRect()
{
    if (!s_cullStale)
        return;
    Matrix inverse;
    if (!Matrix_Invert(Graphics_GetMatrix(MATRIX_WORLD), &inverse))
        inverse = Matrix_Identity();
    const float* m = inverse.m;
    const float corners[4][2] = {{static_cast<float>(s_visible.left), static_cast<float>(s_visible.top)},
                                 {static_cast<float>(s_visible.right), static_cast<float>(s_visible.top)},
                                 {static_cast<float>(s_visible.right), static_cast<float>(s_visible.bottom)},
                                 {static_cast<float>(s_visible.left), static_cast<float>(s_visible.bottom)}};
    IntRect box = {2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    for (const auto& corner : corners) {
        const int32_t x = static_cast<int32_t>(corner[0] * m[0] + corner[1] * m[4] + m[12]);
        const int32_t y = static_cast<int32_t>(corner[0] * m[1] + corner[1] * m[5] + m[13]);
        box.left = x < box.left ? x : box.left;
        box.top = y < box.top ? y : box.top;
        box.right = x > box.right ? x : box.right;
        box.bottom = y > box.bottom ? y : box.bottom;
    }
    s_cull = box;
    s_cullStale = false;
}

IntRect Graphics_GetCullRect()
{
    return s_cull;
}
