// The render states as drawing asks for them: blend modes, colour writes,
// alpha test, culling, shading, lighting, depth, fog, texture filtering and
// repeat, each turned into the numbered states of the render-state cache
// (GPUState.h), with the wanted values the cache's numbers do not keep
// (depth test and perspective wanted outside 3D mode, fog as given, each
// stage's filtering and repeat).
//
// Main thread only.
#pragma once

#include <cstdint>

// The 3D-mode flag of drawing (set by the drawing layer's 3D switch): depth
// tests and the perspective projection apply only while it is on.
extern bool Graphics_3DMode;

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
    uint32_t colour;  // 0xAABBGGRR, alpha 255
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
// The wanted values above to their defaults (the render-state cache's reset).
void Graphics_ResetWantedStates();
