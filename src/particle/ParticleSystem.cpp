// The particle system table and particle creation (see ParticleSystem.h).
#include "particle/ParticleSystem.h"

#include <memory>

#include "console/Console.h"
#include "render/Colour.h"
#include "render/ColourHSV.h"
#include "particle/Particle.h"
#include "particle/ParticleSystemLayer.h"
#include "particle/ParticleType.h"
#include "vm/Random.h"

namespace {

// Keeps every particle system in one table whose index is the public id, and fills systems with
// particles whose starting values are drawn from their type. Creation takes a slot, resets the
// system through ParticleSystem_Clear and, in layer games, then ties it to its layer element.
// Other functions reach a system through ParticleSystem_Get, so a bad id does nothing or gives a
// neutral answer. The table owns the systems by pointer, so growing it moves no system, and a
// pointer from ParticleSystem_Get lasts until that system is destroyed.
std::vector<std::unique_ptr<CParticleSystem>> s_systems;

// Finds the lowest null slot, appending one when there is none: a table of {A, null, C} gives 1, a
// full table of three gives 3. The slot stays null until the caller fills it, so a second call
// before that returns the same id.
int32_t TakeSlot()
{
    int32_t id = 0;
    while (id < static_cast<int32_t>(s_systems.size()) && s_systems[id] != nullptr)
        ++id;
    if (id == static_cast<int32_t>(s_systems.size()))
        s_systems.emplace_back();
    return id;
}

// A channel drawn from its range and truncated, so the maximum itself is
// reached only when it equals the minimum.
int32_t Channel(uint32_t min, uint32_t max)
{
    // The bounds are stored unsigned; going through int32_t first keeps a stored -1 as -1 instead
    // of about 4.29 billion.
    return static_cast<int32_t>(Particle_RandomRange(static_cast<float>(static_cast<int32_t>(min)),
                                                     static_cast<float>(static_cast<int32_t>(max))));
}

// The meaning of the colour array depends on the mode: a fixed colour in its first entry, three
// min/max pairs, or two colours to blend. Modes 0 to 2 and unknown modes draw no random number.
uint32_t StartColour(const CParticleType& t)
{
    switch (t.colourMode) {
    case 0:
    case 1:
    case 2:
        return t.colour[0];
    case 3: {
        // Each channel is drawn in its own statement because C++ leaves the order of evaluating
        // call arguments open, which would unsettle the random sequence.
        const int32_t red = Channel(t.colour[0], t.colour[1]);
        const int32_t green = Channel(t.colour[2], t.colour[3]);
        const int32_t blue = Channel(t.colour[4], t.colour[5]);
        return Colour_MakeRGB(red, green, blue);
    }
    case 4: {
        const int32_t hue = Channel(t.colour[0], t.colour[1]);
        const int32_t saturation = Channel(t.colour[2], t.colour[3]);
        const int32_t value = Channel(t.colour[4], t.colour[5]);
        return ColourHSV_ToRGB(
            ColourHSV_Set(static_cast<float>(hue), static_cast<float>(saturation), static_cast<float>(value)));
    }
    case 5:
        return Colour_Merge(t.colour[0], t.colour[1], Random_Real(1.0));
    default:
        return 0;
    }
}

// The draws in their fixed order: speed, direction, angle, life, colour,
// size, start frame, seed.
void InitParticle(CParticle& p, const CParticleType& t, int32_t type, float x, float y)
{
    p = CParticle{};
    p.type = type;
    p.x = p.xPrevious = x;
    p.y = p.yPrevious = y;
    p.speed = Particle_RandomRange(t.speedMin, t.speedMax);
    p.direction = Particle_RandomRange(t.directionMin, t.directionMax);
    p.angle = Particle_RandomRange(t.orientationMin, t.orientationMax);
    p.life = static_cast<int32_t>(Particle_RandomRange(static_cast<float>(t.lifeMin), static_cast<float>(t.lifeMax)));
    p.colour = StartColour(t);
    p.alpha = t.alpha[0];
    p.size = Particle_RandomRange(t.sizeMin, t.sizeMax);
    // Without a random start frame no number is drawn here, so the seed takes the next one in the
    // sequence.
    p.startFrame = t.randomStartFrame ? Random_Below(10000) : 0;
    p.seed = Random_Below(100000);
}

// Appends count particles; false when the system or the type is invalid
// (reported).
bool MakeParticles(int32_t id, float x, float y, int32_t type, int32_t count)
{
    CParticleSystem* system = ParticleSystem_Get(id);
    if (system == nullptr) {
        DebugConsole->Output("part_particles_create :: particle system does not exist!");
        return false;
    }
    const CParticleType* t = ParticleType_Get(type);
    if (t == nullptr) {
        DebugConsole->Output("part_particles_create :: particle type does not exist!");
        return false;
    }
    std::vector<CParticle>& list = system->particles;
    // A zero or negative count adds nothing and still succeeds.
    for (int32_t i = 0; i < count; ++i) {
        // Room is added only when the list is full: 250 particles put into an unallocated list
        // reserve at 0, 100 and 200.
        if (list.size() == list.capacity())
            list.reserve(list.size() + 100);
        list.emplace_back();
        InitParticle(list.back(), *t, type, x, y);
    }
    return true;
}

}  // namespace

int32_t ParticleSystem_Create(int32_t layerId, bool persistent)
{
    LayerParticleElement* element = nullptr;
    if (g_IsVersion2Runtime) {
        // Placement comes before a slot is taken, so a failed placement leaves the table
        // unchanged.
        element = ParticleSystem_PlaceNew(layerId);
        if (element == nullptr)
            return -1;
    }
    const int32_t id = TakeSlot();
    s_systems[id] = std::make_unique<CParticleSystem>();
    CParticleSystem* system = s_systems[id].get();
    if (!g_IsVersion2Runtime) {
        system->layerElementId = 0;
        system->layerId = 0;
    }
    // The reset must precede the adoption below, since in layer games it removes the layer element
    // and sets the layer id back to -1.
    ParticleSystem_Clear(id);
    if (element != nullptr)
        ParticleSystem_AdoptElement(id, element, layerId, persistent);
    return id;
}

void ParticleSystem_Destroy(int32_t id)
{
    if (!ParticleSystem_Exists(id))
        return;
    // Clearing first takes the system's emitters out of the global count and removes its layer
    // element. The slot then becomes null but stays in the table, so the other ids keep their
    // meaning.
    ParticleSystem_Clear(id);
    s_systems[id].reset();
}

bool ParticleSystem_Exists(int32_t id)
{
    return ParticleSystem_Get(id) != nullptr;
}

CParticleSystem* ParticleSystem_Get(int32_t id)
{
    if (id < 0 || id >= static_cast<int32_t>(s_systems.size()))
        return nullptr;
    return s_systems[id].get();
}

void ParticleSystem_Clear(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr)
        return;
    s->particles = {};
    // Destroyed emitters keep their slots, so only those that still exist are subtracted: flags
    // {true, false, true} lower the global count by 2. This has to happen before the list is
    // emptied.
    int32_t existing = 0;
    for (const CParticleEmitter& emitter : s->emitters)
        existing += emitter.exists ? 1 : 0;
    Particle_CountEmitters(-existing);
    s->emitters = {};
    s->oldestFirst = true;
    s->depth = 0.0f;
    s->x = s->y = 0.0f;
    s->automaticUpdate = true;
    s->automaticDraw = true;
    // Legacy games skip this, so the layer ids of 0 set at creation survive a clear.
    if (g_IsVersion2Runtime) {
        ParticleSystem_RemoveElement(*s);
        s->layerId = -1;
        s->endsWithRoom = false;
    }
}

void ParticleSystem_DrawOrder(int32_t id, bool oldestFirst)
{
    if (CParticleSystem* s = ParticleSystem_Get(id))
        s->oldestFirst = oldestFirst;
}

void ParticleSystem_Depth(int32_t id, float depth)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) {
        s->depth = depth;
        ParticleSystem_AskRelayer(id);
    }
}

void ParticleSystem_Position(int32_t id, float x, float y)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t id, bool automatic)
{
    if (CParticleSystem* s = ParticleSystem_Get(id))
        s->automaticUpdate = automatic;
}

void ParticleSystem_AutomaticDraw(int32_t id, bool automatic)
{
    if (CParticleSystem* s = ParticleSystem_Get(id))
        s->automaticDraw = automatic;
}

void ParticleSystem_ClearParticles(int32_t id)
{
    if (CParticleSystem* s = ParticleSystem_Get(id))
        s->particles = {};
}

int32_t ParticleSystem_CountParticles(int32_t id)
{
    const CParticleSystem* s = ParticleSystem_Get(id);
    return s != nullptr ? static_cast<int32_t>(s->particles.size()) : 0;
}

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t count)
{
    MakeParticles(id, x, y, type, count);
}

void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour, int32_t count)
{
    // An invalid id counts as 0 here; MakeParticles then reports it.
    const int32_t before = ParticleSystem_CountParticles(id);
    if (!MakeParticles(id, x, y, type, count))
        return;
    // Success from MakeParticles proves the id valid, so the table is indexed directly. New
    // particles sit at the end: with 5 before and 3 added, indices 5 to 7 are recoloured. The
    // type's own colour was still drawn, so the random sequence matches that of an uncoloured
    // creation.
    std::vector<CParticle>& list = s_systems[id]->particles;
    for (size_t i = static_cast<size_t>(before); i < list.size(); ++i)
        list[i].colour = colour;
}

int32_t ParticleSystem_Count()
{
    int32_t count = 0;
    for (const auto& system : s_systems)
        count += system != nullptr ? 1 : 0;
    return count;
}

void ParticleSystem_DestroyAll()
{
    // Destroying only nulls slots, so the size holds steady during the loop. Emptying the table
    // afterwards makes ids start from 0 again.
    for (int32_t id = 0; id < static_cast<int32_t>(s_systems.size()); ++id)
        ParticleSystem_Destroy(id);
    s_systems.clear();
    s_systems.shrink_to_fit();
}

int32_t ParticleSystem_GetLayer(int32_t id)
{
    const CParticleSystem* s = ParticleSystem_Get(id);
    // A cleared system in a layer game also answers -1 until it is placed again; a legacy system
    // answers 0.
    return s != nullptr ? s->layerId : -1;
}

int32_t ParticleSystem_SlotCount()
{
    // Includes null slots, unlike ParticleSystem_Count. Valid ids lie between 0 and this number
    // minus 1, and loops over them must skip nulls.
    return static_cast<int32_t>(s_systems.size());
}
