// The per-step update of particle systems (see ParticleSystemUpdate.h).
#include "particle/ParticleSystemUpdate.h"

#include <cmath>

#include "render/Colour.h"
#include "particle/Particle.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleType.h"
#include "vm/Pi.h"
#include "vm/Random.h"
#include "vm/RuntimeError.h"

namespace {

// A spawn count resolved: a negative n gives one particle with chance 1/-n.
int32_t SpawnCount(int32_t n)
{
    // Zero and positive counts pass unchanged, so 0 spawns nothing.
    if (n >= 0)
        return n;
    // For -4 the draw is stretched to the range from 0 to 4 and truncated; only a value below 1
    // becomes 0 and gives a particle, one chance in four. Converting to double before negating
    // avoids overflow for the lowest integer.
    return static_cast<int32_t>(Random_Real(1.0) * -static_cast<double>(n)) == 0 ? 1 : 0;
}

}  // namespace

void ParticleSystem_UpdateAll()
{
    for (int32_t id = 0; id < ParticleSystem_SlotCount(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (s != nullptr && s->automaticUpdate)
            ParticleSystem_Update(id);
    }
}

// The order matters: the life pass removes the dead before anything is moved, and what it spawns
// is moved and coloured in the same step. Streams come last, so particles they add are first aged
// by the next update.
void ParticleSystem_Update(int32_t id)
{
    if (!ParticleSystem_Exists(id))
        return;
    ParticleSystem_UpdateLife(id);
    ParticleSystem_UpdateMotion(id);
    ParticleSystem_UpdateAppearance(id);
    // A stream's bursts may not touch the emitter list, but the count is
    // read afresh each time in case an earlier one grew nothing.
    CParticleSystem* s = ParticleSystem_Get(id);
    for (int32_t e = 0; e < static_cast<int32_t>(s->emitters.size()); ++e) {
        // A copy, so the burst's arguments do not depend on the emitter list's storage.
        const CParticleEmitter emitter = s->emitters[e];
        if (emitter.exists && emitter.streamCount != 0)
            ParticleEmitter_Burst(id, e, emitter.streamType, emitter.streamCount);
    }
}

void ParticleSystem_UpdateLife(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr)
        return;
    std::vector<CParticle>& list = s->particles;
    // Spawns append to the list, so it is indexed afresh and its end read
    // again after every particle: the new ones pass through in this step.
    for (size_t i = 0; i < list.size(); ++i) {
        CParticle& p = list[i];
        ++p.age;
        // Type and position are copied out because a spawn may grow the list and move its storage,
        // after which p must not be used.
        const int32_t type = p.type;
        const float x = p.x;
        const float y = p.y;
        const CParticleType* t = ParticleType_Get(type);
        // The age was raised just above, so a particle of life 100 dies on reaching age 100. Its
        // death spawn replaces the step spawn for that step, and a particle whose type is gone
        // dies without spawning.
        if (p.age >= p.life) {
            p.alive = false;
            if (t != nullptr) {
                const int32_t n = SpawnCount(t->deathCount);
                if (n > 0)
                    ParticleSystem_CreateParticles(id, x, y, t->deathType, n);
            }
            continue;
        }
        if (t == nullptr)
            continue;
        const int32_t n = SpawnCount(t->stepCount);
        if (n <= 0)
            continue;
        // New particles pass through this same loop, so a type that spawned itself every step
        // would keep the list growing without end.
        if (t->stepType == type)
            ReportRuntimeError("Error: a particle cannot spawn another of the same type", false);
        else
            ParticleSystem_CreateParticles(id, x, y, t->stepType, n);
    }
    // Survivors slide down over the dead in their old order: alive, dead, alive becomes two
    // entries with kept at 2, and the resize drops the tail.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].alive)
            list[kept++] = list[i];
    }
    list.resize(kept);
}

void ParticleSystem_UpdateMotion(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr)
        return;
    for (CParticle& p : s->particles) {
        const CParticleType* t = ParticleType_Get(p.type);
        if (t == nullptr)
            continue;
        p.xPrevious = p.x;
        p.yPrevious = p.y;
        // Deceleration stops at zero and does not turn into backward motion.
        p.speed = std::fmax(0.0f, p.speed + t->speedIncrement);
        p.direction += t->directionIncrement;
        p.angle += t->orientationIncrement;
        if (t->gravityAmount != 0.0f) {
            const float d = p.direction * PI_FLOAT / 180.0f;
            const float g = t->gravityDirection * PI_FLOAT / 180.0f;
            const float vx = std::cos(d) * p.speed + std::cos(g) * t->gravityAmount;
            // Angles are in degrees and y grows downwards, hence the negated sines: gravity at 270
            // degrees has a sine of -1 and adds to y.
            const float vy = -std::sin(d) * p.speed - std::sin(g) * t->gravityAmount;
            // The sum is stored back as direction and speed, so gravity builds up from step to
            // step.
            Particle_VectorToDirection(vx, vy, &p.direction, &p.speed);
        }
        // The phases repeat every 24 and 20 steps, and the seed shifts particles against each
        // other. Age 6 with seed 2 gives 12 / 6 = 2.
        const float directionPhase = static_cast<float>((p.age + 3 * p.seed) % 24) / 6.0f;
        const float speedPhase = static_cast<float>((p.age + 4 * p.seed) % 20) / 5.0f;
        // The wiggles go into locals only, so they sway the path without accumulating in the
        // particle.
        const float direction = p.direction + t->directionWiggle * Particle_Triangle(directionPhase);
        const float speed = p.speed + t->speedWiggle * Particle_Triangle(speedPhase);
        const float radians = direction * PI_FLOAT / 180.0f;
        p.x += std::cos(radians) * speed;
        p.y -= std::sin(radians) * speed;
    }
}

void ParticleSystem_UpdateAppearance(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr)
        return;
    for (CParticle& p : s->particles) {
        const CParticleType* t = ParticleType_Get(p.type);
        if (t == nullptr)
            continue;
        p.size = std::fmax(0.0f, p.size + t->sizeIncrement);
        const float age = static_cast<float>(p.age);
        const float life = static_cast<float>(p.life);
        if (p.life > 0 && t->colourMode == 1) {
            p.colour = Colour_Merge(t->colour[0], t->colour[1], std::fmin(1.0f, age / life));
        } else if (p.life > 0 && t->colourMode == 2) {
            // Runs from 0 to 2 over the life: age 75 of 100 gives 1.5, halfway between the second
            // and third colours.
            const float u = std::fmin(2.0f, 2.0f * age / life);
            p.colour = u < 1.0f ? Colour_Merge(t->colour[0], t->colour[1], u)
                                : Colour_Merge(t->colour[1], t->colour[2], u - 1.0f);
        }
        // Without a positive life, u is 1 and the middle alpha results. Otherwise age 25 of 100
        // gives 0.5, an even mix of the first two alphas. After the life pass the age is below the
        // life, so u stays under 2.
        const float u = p.life > 0 ? 2.0f * age / life : 1.0f;
        p.alpha =
            u < 1.0f ? (1.0f - u) * t->alpha[0] + u * t->alpha[1] : (2.0f - u) * t->alpha[1] + (u - 1.0f) * t->alpha[2];
    }
}
