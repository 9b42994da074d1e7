// The particle engine's start, end and shared helpers (see Particle.h).
#include "particle/Particle.h"

#include <cmath>

#include "data/EmbeddedImage.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleType.h"
#include "particle/ParticleShapes.h"
#include "vm/Pi.h"
#include "vm/Random.h"

namespace {

const char* const kShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow",
};

// Null until Particle_FindShapeImages has run, and again after Particle_FreeAll, which drops the
// pointers without freeing the images.
TexturePageEntry* s_shapeImages[PARTICLE_SHAPE_COUNT] = {};
int32_t s_liveEmitters = 0;

// x in [-3, 3) drawn until it passes the bell curve's test.
float GaussianX()
{
    for (;;) {
        const float x = static_cast<float>((Random_Real(1.0) - 0.5) * 6.0);
        const double r = Random_Real(1.0);
        // Accepts x with probability exp(-x * x / 2): 0 passes practically always, while a value
        // near 3 passes about once in 90 tries.
        if (std::exp(-static_cast<double>(x) * x / 2.0) > r)
            return x;
    }
}

}  // namespace

void Particle_ClearAll()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void Particle_FindShapeImages()
{
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape) {
        const EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[shape], true);
        s_shapeImages[shape] = image != nullptr ? image->entry : nullptr;
    }
}

TexturePageEntry* Particle_GetShapeImage(int32_t shape)
{
    return shape >= 0 && shape < PARTICLE_SHAPE_COUNT ? s_shapeImages[shape] : nullptr;
}

void Particle_FreeAll()
{
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    Particle_FreeShapeTextures();
    for (TexturePageEntry*& image : s_shapeImages)
        image = nullptr;
}

float Particle_RandomDistributed(float a, float b, int32_t distribution)
{
    if (b - a <= 0.0f)
        return a;
    if (distribution == 1)
        return a + (GaussianX() + 3.0f) / 6.0f * (b - a);
    if (distribution == 2) {
        float x = GaussianX();
        // Moves the lower half of the curve up behind the upper one, which puts a peak at both
        // ends: 0.6 gives 0.1, and -0.6 gives 5.4 / 6 = 0.9.
        if (x < 0.0f)
            x += 6.0f;
        return a + x / 6.0f * (b - a);
    }
    return static_cast<float>(a + Random_Real(1.0) * (b - a));
}

float Particle_RandomRange(float a, float b)
{
    if (b - a > 0.0f)
        return static_cast<float>(static_cast<double>(a) + Random_Real(1.0) * (static_cast<double>(b) - a));
    return a;
}

int32_t Particle_LiveEmitters()
{
    return s_liveEmitters;
}

void Particle_CountEmitters(int32_t change)
{
    s_liveEmitters += change;
}

void Particle_VectorToDirection(float vx, float vy, float* direction, float* speed)
{
    if (vx == 0.0f && vy == 0.0f) {
        *speed = 0.0f;
        return;
    }
    float d;
    if (vx == 0.0f) {
        d = vy > 0.0f ? 270.0f : 90.0f;
    } else {
        const float a = static_cast<float>(std::atan2(vy, vx) * 180.0 / PI_DOUBLE);
        // Screen y points down while directions count anticlockwise, hence the sign flip: (1, 1)
        // has the angle 45 and becomes 315, (1, -1) has -45 and becomes 45.
        d = a <= 0.0f ? -a : 360.0f - a;
    }
    // For a tiny positive angle, 360 - a rounds to 360 in float; this brings it back to 0, inside
    // [0, 360).
    d -= 360.0f * std::floor(d / 360.0f);
    *direction = d;
    *speed = std::sqrt(vx * vx + vy * vy);
}

float Particle_Triangle(float phase)
{
    // Rises over phases 0 to 2 and falls over 2 to 4: 0 gives -1, 1 gives 0, 2 gives 1 and 3 gives
    // 0.
    return (phase <= 2.0f ? phase : 4.0f - phase) - 1.0f;
}
