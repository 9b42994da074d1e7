// The light settings as the light built-ins keep them: what the getters
// answer and what a game's own shaders receive as their light uniforms.
// (The built-in shaders read the 3D drawing layer's g_LightTable.)
#pragma once

#include <cstdint>

struct LightSetting {
    float enabled;  // 1.0 or 0.0
    int32_t kind;   // 0 directional, 1 point
    // Towards the light with w = 1 for a directional light, all 0 for a point light.
    float direction[4];
    // x, y, z and range for a point light, all 0 for a directional one.
    float position[4];
    float colour[4];  // red first, alpha 1 once defined
};

struct LightSettings {
    LightSetting lights[8];
    uint32_t ambient;  // the colour word as given
    bool lighting;
};

// Zeroed lights, ambient 0xFFFFFFFF, lighting off at the process start.
extern LightSettings g_LightSettings;
