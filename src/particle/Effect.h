// The built-in effects: twelve ready-made effects (explosion, ring,
// ellipse, firework, smoke, smoke-up, star, spark, flare, cloud, rain,
// snow) in three sizes, made in one of two particle systems the engine
// keeps for itself (one below everything, one above) from particle types
// it also keeps. Speeds, accelerations and size increments scale with the
// effect time scale, lives inversely, so an effect looks the same at any
// room speed.
//
// Main thread only.
#pragma once

#include <cstdint>

enum EffectKind : int32_t {
    EF_EXPLOSION,
    EF_RING,
    EF_ELLIPSE,
    EF_FIREWORK,
    EF_SMOKE,
    EF_SMOKEUP,
    EF_STAR,
    EF_SPARK,
    EF_FLARE,
    EF_CLOUD,
    EF_RAIN,
    EF_SNOW,
};

// Makes the effect in the above or the below system; a kind outside 0..11
// does nothing. Size 0 is small, 2 large, anything else medium.
void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Clears the particles of both effect systems.
void Effect_ClearAll();
// The effect types were destroyed with the type table: they are made again
// on the next effect.
void Effect_ForgetTypes();
// The time scale e of effects at the current room speed and frame rate.
float Effect_TimeScale();
// The two effect systems' ids (-1 before the first effect).
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
