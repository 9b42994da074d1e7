// The particle type table (see ParticleType.h).
#include "particle/ParticleType.h"

#include <memory>
#include <vector>

#include "particle/Effect.h"

namespace {

// Holds the particle types in a table where the slot index is the type id and a null slot is free.
// The setters pass a small change function to With, which finds the record through
// ParticleType_Get, the one place where ids are checked. Particles refer to a type by id and the
// update passes look it up every step, so a changed increment, wiggle or spawn rule also affects
// living particles. Each record is allocated separately, so growing the table does not move it,
// but destroying the type ends it.
std::vector<std::unique_ptr<CParticleType>> s_particleTypes;

// Applies the setter to the record of a valid id.
template <typename Change>
void With(int32_t id, Change change)
{
    if (CParticleType* type = ParticleType_Get(id))
        change(*type);
}

}  // namespace

int32_t ParticleType_Create()
{
    int32_t id = 0;
    // With slots 0 and 2 in use and 1 null, the search stops at 1. With no null slot it ends at
    // the table size and one slot is appended. A reused id makes anything still holding it refer
    // to the new type.
    while (id < static_cast<int32_t>(s_particleTypes.size()) && s_particleTypes[id] != nullptr)
        ++id;
    if (id == static_cast<int32_t>(s_particleTypes.size()))
        s_particleTypes.emplace_back();
    s_particleTypes[id] = std::make_unique<CParticleType>();
    return id;
}

void ParticleType_Destroy(int32_t id)
{
    // Only the record goes; the slot stays, so higher ids keep their meaning.
    if (ParticleType_Exists(id))
        s_particleTypes[id].reset();
}

bool ParticleType_Exists(int32_t id)
{
    return ParticleType_Get(id) != nullptr;
}

CParticleType* ParticleType_Get(int32_t id)
{
    // The range check must come before the indexing. A destroyed type's slot passes it and yields
    // null by itself.
    if (id < 0 || id >= static_cast<int32_t>(s_particleTypes.size()))
        return nullptr;
    return s_particleTypes[id].get();
}

void ParticleType_Clear(int32_t id)
{
    With(id, [](CParticleType& t) {
        // The whole record is replaced by a default one, so a field added to the struct is reset
        // here too unless it is carried over first.
        CParticleType fresh;
        fresh.additive = t.additive;
        for (int i = 3; i < 6; ++i)
            fresh.colour[i] = t.colour[i];
        t = fresh;
    });
}

void ParticleType_Shape(int32_t id, int32_t shape)
{
    With(id, [=](CParticleType& t) {
        t.shape = shape;
        // Choosing a shape drops the sprite, whereas ParticleType_Sprite leaves the shape as it
        // was.
        t.sprite = -1;
    });
}

void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random)
{
    With(id, [=](CParticleType& t) {
        t.sprite = sprite;
        t.animate = animate;
        t.stretch = stretch;
        t.randomStartFrame = random;
    });
}

void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle)
{
    With(id, [=](CParticleType& t) {
        t.sizeMin = min;
        t.sizeMax = max;
        t.sizeIncrement = increment;
        t.sizeWiggle = wiggle;
    });
}

void ParticleType_Scale(int32_t id, float xScale, float yScale)
{
    With(id, [=](CParticleType& t) {
        t.xScale = xScale;
        t.yScale = yScale;
    });
}

void ParticleType_Life(int32_t id, int32_t min, int32_t max)
{
    With(id, [=](CParticleType& t) {
        t.lifeMin = min;
        t.lifeMax = max;
    });
}

// The update reads a negative count as a chance: -4 spawns one particle in a quarter of the steps.
// Naming the type itself is accepted here but reported as an error when the spawn falls due.
void ParticleType_Step(int32_t id, int32_t count, int32_t type)
{
    With(id, [=](CParticleType& t) {
        t.stepCount = count;
        t.stepType = type;
    });
}

// The count follows the same rule as for steps, but the particle's own type is allowed.
void ParticleType_Death(int32_t id, int32_t count, int32_t type)
{
    With(id, [=](CParticleType& t) {
        t.deathCount = count;
        t.deathType = type;
    });
}

// The increment changes the stored speed every step; the wiggle only sways the speed used for that
// step's movement.
void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle)
{
    With(id, [=](CParticleType& t) {
        t.speedMin = min;
        t.speedMax = max;
        t.speedIncrement = increment;
        t.speedWiggle = wiggle;
    });
}

void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle)
{
    With(id, [=](CParticleType& t) {
        t.directionMin = min;
        t.directionMax = max;
        t.directionIncrement = increment;
        t.directionWiggle = wiggle;
    });
}

void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative)
{
    With(id, [=](CParticleType& t) {
        t.orientationMin = min;
        t.orientationMax = max;
        t.orientationIncrement = increment;
        t.orientationWiggle = wiggle;
        t.orientationRelative = relative;
    });
}

// An amount of 0 switches gravity off in the motion pass, whatever the direction.
void ParticleType_Gravity(int32_t id, float amount, float direction)
{
    With(id, [=](CParticleType& t) {
        t.gravityAmount = amount;
        t.gravityDirection = direction;
    });
}

void ParticleType_Colour1(int32_t id, uint32_t colour)
{
    With(id, [=](CParticleType& t) {
        // The appearance pass writes colours only in modes 1 and 2, so living particles keep the
        // colour they have.
        t.colourMode = 0;
        t.colour[0] = colour;
    });
}

void ParticleType_Colour2(int32_t id, uint32_t colour1, uint32_t colour2)
{
    With(id, [=](CParticleType& t) {
        t.colourMode = 1;
        t.colour[0] = colour1;
        t.colour[1] = colour2;
    });
}

void ParticleType_Colour3(int32_t id, uint32_t colour1, uint32_t colour2, uint32_t colour3)
{
    With(id, [=](CParticleType& t) {
        // The second colour is reached at half the life, the third at its end.
        t.colourMode = 2;
        t.colour[0] = colour1;
        t.colour[1] = colour2;
        t.colour[2] = colour3;
    });
}

void ParticleType_ColourMix(int32_t id, uint32_t colour1, uint32_t colour2)
{
    With(id, [=](CParticleType& t) {
        // Uses the same two words as mode 1; only the mode tells a random mix from a change over
        // life.
        t.colourMode = 5;
        t.colour[0] = colour1;
        t.colour[1] = colour2;
    });
}

namespace {

// The six words are minimum and maximum pairs in channel order. They share storage with the plain
// colours, so setting ranges overwrites those.
void SetChannelRanges(int32_t id, int32_t mode, const int32_t (&words)[6])
{
    With(id, [&](CParticleType& t) {
        t.colourMode = mode;
        for (int i = 0; i < 6; ++i)
            t.colour[i] = static_cast<uint32_t>(words[i]);
    });
}

}  // namespace

void ParticleType_ColourRGB(int32_t id, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                            int32_t blueMin, int32_t blueMax)
{
    SetChannelRanges(id, 3, {redMin, redMax, greenMin, greenMax, blueMin, blueMax});
}

void ParticleType_ColourHSV(int32_t id, int32_t hueMin, int32_t hueMax, int32_t saturationMin, int32_t saturationMax,
                            int32_t valueMin, int32_t valueMax)
{
    SetChannelRanges(id, 4, {hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax});
}

void ParticleType_Alpha1(int32_t id, float alpha)
{
    ParticleType_Alpha3(id, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t id, float alpha1, float alpha2)
{
    // Storing the mean makes both halves of the life one straight fade: from 1 to 0 the middle is
    // 0.5, and a quarter of the way through the alpha is 0.75.
    ParticleType_Alpha3(id, alpha1, (alpha1 + alpha2) * 0.5f, alpha2);
}

void ParticleType_Alpha3(int32_t id, float alpha1, float alpha2, float alpha3)
{
    With(id, [=](CParticleType& t) {
        t.alpha[0] = alpha1;
        t.alpha[1] = alpha2;
        t.alpha[2] = alpha3;
    });
}

void ParticleType_Blend(int32_t id, bool additive)
{
    With(id, [=](CParticleType& t) { t.additive = additive; });
}

int32_t ParticleType_Count()
{
    // Null slots are left out, so three types created and one destroyed count as 2 while the table
    // still has three slots.
    int32_t count = 0;
    for (const auto& type : s_particleTypes)
        count += type != nullptr ? 1 : 0;
    return count;
}

void ParticleType_DestroyAll()
{
    s_particleTypes.clear();
    // Clearing keeps the vector's capacity, so giving back the table's memory is asked for
    // separately.
    s_particleTypes.shrink_to_fit();
    // Ids start from 0 again, so an id still held for an effect could name an unrelated type made
    // later.
    Effect_ForgetTypes();
}
