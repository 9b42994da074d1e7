// Particle emitters (see ParticleEmitter.h).
#include "particle/ParticleEmitter.h"

#include <cmath>

#include "console/Console.h"
#include "particle/Particle.h"
#include "particle/ParticleSystem.h"
#include "vm/Random.h"

namespace {

// The pointer goes into the system's vector, so it must not be kept across ParticleEmitter_Create
// or ParticleEmitter_DestroyAll, which can move or drop the elements.
CParticleEmitter* Find(int32_t system, int32_t emitter)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || emitter < 0 || emitter >= static_cast<int32_t>(s->emitters.size()))
        return nullptr;
    CParticleEmitter* e = &s->emitters[emitter];
    return e->exists ? e : nullptr;
}

float Distributed(int32_t distribution)
{
    return Particle_RandomDistributed(0.0f, 1.0f, distribution);
}

}  // namespace

int32_t ParticleEmitter_Create(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr)
        return -1;
    int32_t id = 0;
    // Takes the lowest free slot: with 0 and 2 existing and 1 destroyed, the new id is 1. The list
    // grows only when no slot is free.
    while (id < static_cast<int32_t>(s->emitters.size()) && s->emitters[id].exists)
        ++id;
    if (id == static_cast<int32_t>(s->emitters.size()))
        s->emitters.emplace_back();
    // Wipes what a destroyed emitter left in the slot, its region and stream included.
    s->emitters[id] = CParticleEmitter{};
    s->emitters[id].exists = true;
    Particle_CountEmitters(1);
    return id;
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    if (CParticleEmitter* e = Find(system, emitter)) {
        e->exists = false;
        Particle_CountEmitters(-1);
    }
}

void ParticleEmitter_DestroyAll(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr)
        return;
    // The count must be brought down before the list is dropped, since the exists flags go with
    // it.
    for (const CParticleEmitter& e : s->emitters)
        Particle_CountEmitters(e.exists ? -1 : 0);
    s->emitters = {};
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter)
{
    return Find(system, emitter) != nullptr;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter)
{
    if (CParticleEmitter* e = Find(system, emitter)) {
        *e = CParticleEmitter{};
        // The reset replaces this flag as well, so it is set again. The live count stays as it
        // was, because the emitter goes on existing.
        e->exists = true;
    }
}

void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution)
{
    if (CParticleEmitter* e = Find(system, emitter)) {
        e->xMin = xMin;
        e->xMax = xMax;
        e->yMin = yMin;
        e->yMax = yMax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t count)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    const CParticleEmitter* e = Find(system, emitter);
    // Covers an invalid system too, because Find returns null for it; s is therefore valid from
    // here on.
    if (e == nullptr)
        return;
    if (count < 0) {
        if (Random_Below(-count) != 0)
            return;
        count = 1;
    }
    if (count == 0)
        return;
    const size_t wanted = s->particles.size() + static_cast<size_t>(count);
    if (s->particles.capacity() <= wanted)
        s->particles.reserve(wanted);
    // The region is read afresh for every particle: creation reports a bad
    // type but never touches the emitter list.
    for (int32_t made = 0; made < count;) {
        float fx = Distributed(e->distribution);
        float fy = Distributed(e->distribution);
        // Two inverse gaussian values would gather the particles in the corners. Making one axis,
        // picked by chance, uniform spreads them along the edges instead. A line has a single
        // coordinate and skips this.
        if (e->distribution == 2 && e->shape != 3) {
            if (Random_Real(1.0) < 0.5)
                fx = static_cast<float>(Random_Real(1.0));
            else
                fy = static_cast<float>(Random_Real(1.0));
        }
        // A point outside the circle of radius 0.5 is drawn anew without counting: (0.9, 0.9)
        // gives 0.16 + 0.16 = 0.32. The test runs in the unit square, so the region's proportions
        // turn the circle into an ellipse below.
        if (e->shape == 1 && (fx - 0.5f) * (fx - 0.5f) + (fy - 0.5f) * (fy - 0.5f) > 0.25f)
            continue;
        // The diamond in the unit square: (0.9, 0.7) gives 0.4 + 0.2 = 0.6 and is drawn anew.
        if (e->shape == 2 && std::fabs(fx - 0.5f) + std::fabs(fy - 0.5f) > 0.5f)
            continue;
        // Equal fractions on both axes put the particle on the line from (xMin, yMin) to (xMax,
        // yMax).
        if (e->shape == 3)
            fy = fx;
        ParticleSystem_CreateParticles(system, e->xMin + (e->xMax - e->xMin) * fx, e->yMin + (e->yMax - e->yMin) * fy,
                                       type, 1);
        ++made;
    }
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t count)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) {
        DebugConsole->Output("part_emitter_stream :: particle system does not exist!");
        return;
    }
    if (emitter < 0 || emitter >= static_cast<int32_t>(s->emitters.size())) {
        DebugConsole->Output("part_emitter_stream :: specified emitter does not exist");
        return;
    }
    // Stored without a look at the type. Creating an emitter in this slot later resets both
    // fields.
    s->emitters[emitter].streamType = type;
    s->emitters[emitter].streamCount = count;
}
