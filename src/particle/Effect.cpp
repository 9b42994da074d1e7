// The built-in effects (see Effect.h).
#include "particle/Effect.h"

#include <cmath>

#include "data/RoomTable.h"
#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleType.h"
#include "vm/MainLoop.h"
#include "vm/Random.h"
#include "vm/Timing.h"

namespace {

// The effect types in the order they are made: 6 explosion types (two per
// size), three each for ring, ellipse, firework, smoke, smoke-up, star,
// spark, flare and cloud (one per size), then one for rain and one for
// snow.
constexpr int32_t kExplosion = 0;
constexpr int32_t kRing = 6;
constexpr int32_t kEllipse = 9;
constexpr int32_t kFirework = 12;
constexpr int32_t kSmoke = 15;
constexpr int32_t kSmokeUp = 18;
constexpr int32_t kStar = 21;
constexpr int32_t kSpark = 24;
constexpr int32_t kFlare = 27;
constexpr int32_t kCloud = 30;
constexpr int32_t kRain = 33;
constexpr int32_t kSnow = 34;
// Six explosion types, nine families of three and the two weather types: 6 + 9 x 3 + 2 = 35. A new
// family must shift the constants after it and raise this count, which sizes s_types.
constexpr int32_t kTypeCount = 35;

bool s_typesMade = false;
int32_t s_types[kTypeCount];
int32_t s_below = -1;
int32_t s_above = -1;

// Per size: small, medium, large.
template <typename T>
struct BySize {
    T small, medium, large;
    T operator[](int32_t variant) const { return variant == 0 ? small : variant == 1 ? medium : large; }
};

struct Effect {
    int32_t system;
    int32_t variant;  // 0 small, 1 medium, 2 large
    // The time scale: speeds and size increments are multiplied by it and lives divided by it. At
    // 60 frames a second it is 0.5, so a life of 15 steps becomes 30 steps of half the movement.
    float e;
    float x, y;
    uint32_t colour;

    // A life of n steps at 30 frames a second: n / e, halves to even.
    int32_t L(float n) const { return static_cast<int32_t>(std::nearbyint(n / e)); }
    void Make(int32_t type, float atX, float atY, int32_t count, uint32_t withColour) const
    {
        ParticleSystem_CreateParticlesColour(system, atX, atY, type, withColour, count);
    }
};

// Runs on each effect rather than once, so a system destroyed in the meantime is replaced and its
// new id stored through the pointer. A system that still exists keeps the depth it has.
void EnsureSystem(int32_t* id, float legacyDepth, float layerDepth)
{
    if (ParticleSystem_Exists(*id))
        return;
    *id = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(*id, g_IsVersion2Runtime ? layerDepth : legacyDepth);
}

// Makes the whole set in one go, with no settings yet; the effect functions below configure the
// types they use on each call, with the time scale of that moment.
void EnsureTypes()
{
    if (s_typesMade)
        return;
    for (int32_t& type : s_types)
        type = ParticleType_Create();
    s_typesMade = true;
}

// Two types work together: 20 particles in the caller's colour fly out and slow down, and one
// black particle, given no speed, grows twice as fast.
void Explosion(const Effect& f)
{
    static const BySize<float> kSize{0.1f, 0.3f, 0.4f};
    static const BySize<float> kGrowth{0.05f, 0.1f, 0.2f};
    static const BySize<float> kDarkGrowth{0.1f, 0.2f, 0.4f};
    static const BySize<float> kSpeed{2.0f, 4.0f, 7.0f};
    static const BySize<float> kSlowing{-0.1f, -0.18f, -0.2f};
    static const BySize<float> kLifeMin{10, 12, 15};
    static const BySize<float> kLifeMax{15, 17, 20};
    const int32_t v = f.variant;
    // The pairs lie side by side by size: medium (v = 1) uses slots 2 and 3, large slots 4 and 5.
    const int32_t fire = s_types[kExplosion + 2 * v];
    const int32_t dark = s_types[kExplosion + 2 * v + 1];
    ParticleType_Shape(fire, 10);
    ParticleType_Size(fire, kSize[v], kSize[v], kGrowth[v] * f.e, 0);
    ParticleType_Speed(fire, kSpeed[v] * f.e, kSpeed[v] * f.e, kSlowing[v] * f.e, 0);
    ParticleType_Direction(fire, 0, 360, 0, 0);
    ParticleType_Orientation(fire, 0, 360, 0, 0, false);
    ParticleType_Alpha2(fire, 0.6f, 0);
    ParticleType_Life(fire, f.L(kLifeMin[v]), f.L(kLifeMax[v]));
    ParticleType_Shape(dark, 10);
    ParticleType_Size(dark, kSize[v], kSize[v], kDarkGrowth[v] * f.e, 0);
    ParticleType_Orientation(dark, 0, 360, 0, 0, false);
    ParticleType_Alpha2(dark, 0.8f, 0);
    // Both bounds are the fire's upper bound, so the dark particle lasts as long as the
    // longest-lived fire particle can: 17 steps for medium at time scale 1.
    ParticleType_Life(dark, f.L(kLifeMax[v]), f.L(kLifeMax[v]));
    f.Make(fire, f.x, f.y, 20, f.colour);
    f.Make(dark, f.x, f.y, 1, 0);
}

// A single particle that grows from size 0 while fading out. The ellipse is the same shape at half
// height with faster growth, in types of its own so that the vertical scale never reaches the
// ring's.
void RingOrEllipse(const Effect& f, bool ellipse)
{
    static const BySize<float> kRingGrowth{0.15f, 0.25f, 0.4f};
    static const BySize<float> kEllipseGrowth{0.2f, 0.35f, 0.6f};
    static const BySize<float> kLifeMin{10, 13, 18};
    static const BySize<float> kLifeMax{12, 15, 20};
    const int32_t v = f.variant;
    const int32_t type = s_types[(ellipse ? kEllipse : kRing) + v];
    ParticleType_Shape(type, 6);
    ParticleType_Size(type, 0, 0, (ellipse ? kEllipseGrowth[v] : kRingGrowth[v]) * f.e, 0);
    if (ellipse)
        ParticleType_Scale(type, 1, 0.5f);
    ParticleType_Alpha2(type, 1, 0);
    ParticleType_Life(type, f.L(kLifeMin[v]), f.L(kLifeMax[v]));
    f.Make(type, f.x, f.y, 1, f.colour);
}

void Firework(const Effect& f)
{
    static const BySize<float> kSpeedMax{3, 6, 8};
    static const BySize<float> kLifeMin{15, 20, 30};
    static const BySize<float> kLifeMax{25, 30, 40};
    static const BySize<float> kGravity{0.1f, 0.15f, 0.17f};
    static const BySize<int32_t> kCount{75, 150, 250};
    const int32_t v = f.variant;
    // The second of the firework's three types serves every size.
    const int32_t type = s_types[kFirework + 1];
    // Because the sizes share this type, the settings that differ between them must be written on
    // each call before the particles are made.
    ParticleType_Shape(type, 8);
    ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(type, 0.5f * f.e, kSpeedMax[v] * f.e, 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Alpha2(type, 1, 0.4f);
    ParticleType_Life(type, f.L(kLifeMin[v]), f.L(kLifeMax[v]));
    // Direction 270 is straight down (90 is up), so the sparks arc and fall.
    ParticleType_Gravity(type, kGravity[v] * f.e, 270);
    f.Make(type, f.x, f.y, kCount[v], f.colour);
}

// Both kinds scatter puffs at random around the point; the rising kind also gives them a direction
// and a speed, which the plain kind leaves unset.
void Smoke(const Effect& f, bool up)
{
    static const BySize<float> kSizeMin{0.2f, 0.4f, 0.4f};
    static const BySize<float> kSizeMax{0.4f, 0.7f, 1.0f};
    static const BySize<float> kLife{25, 30, 50};
    static const BySize<int32_t> kCount{6, 11, 16};
    static const BySize<int32_t> kSpread{5, 15, 30};
    static const BySize<float> kSpeedMin{3, 5, 6};
    static const BySize<float> kSpeedMax{4, 6, 7};
    const int32_t v = f.variant;
    const int32_t type = s_types[(up ? kSmokeUp : kSmoke) + v];
    ParticleType_Shape(type, 10);
    ParticleType_Size(type, kSizeMin[v], kSizeMax[v], -0.01f * f.e, 0);
    ParticleType_Alpha2(type, 0.4f, 0);
    ParticleType_Life(type, f.L(kLife[v]), f.L(kLife[v]));
    if (up) {
        ParticleType_Direction(type, 90, 90, 0, 0);
        ParticleType_Speed(type, kSpeedMin[v] * f.e, kSpeedMax[v] * f.e, 0, 0);
    }
    const int32_t k = kSpread[v];
    // Made one at a time because each puff needs its own offset. For the small size k is 5, so an
    // offset lies between -5 and 4. dy is drawn before dx, and swapping the draws would change the
    // picture a given random sequence yields.
    for (int32_t i = 0; i < kCount[v]; ++i) {
        const float dy = static_cast<float>(Random_Below(2 * k) - k);
        const float dx = static_cast<float>(Random_Below(2 * k) - k);
        f.Make(type, f.x + dx, f.y + dy, 1, f.colour);
    }
}

// Star, spark and flare differ just in their type slots and shape. The shrink is matched to the
// life so that the particle reaches size 0 as it ends: medium starts at 0.75 and loses 0.03 in
// each of 25 steps.
void Sparkle(const Effect& f, int32_t first, int32_t shape)
{
    static const BySize<float> kSize{0.4f, 0.75f, 1.2f};
    static const BySize<float> kShrink{-0.02f, -0.03f, -0.04f};
    static const BySize<float> kLife{20, 25, 30};
    const int32_t v = f.variant;
    const int32_t type = s_types[first + v];
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, kSize[v], kSize[v], kShrink[v] * f.e, 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Life(type, f.L(kLife[v]), f.L(kLife[v]));
    f.Make(type, f.x, f.y, 1, f.colour);
}

void Cloud(const Effect& f)
{
    static const BySize<float> kSize{2, 4, 8};
    const int32_t v = f.variant;
    const int32_t type = s_types[kCloud + v];
    ParticleType_Shape(type, 10);
    ParticleType_Size(type, kSize[v], kSize[v], 0, 0);
    ParticleType_Scale(type, 1, 0.5f);
    ParticleType_Alpha3(type, 0, 0.3f, 0);
    ParticleType_Life(type, f.L(100), f.L(100));
    f.Make(type, f.x, f.y, 1, f.colour);
}

// Rain and snow fall over the whole room from above it: their x and y are
// not used.
void Weather(const Effect& f, bool snow)
{
    static const BySize<int32_t> kRainCount{2, 5, 9};
    static const BySize<int32_t> kSnowCount{1, 3, 7};
    const RoomSettings* room = Run_Room != nullptr ? Room_Settings(Run_Room) : nullptr;
    const float width = room != nullptr ? static_cast<float>(room->width) : 0.0f;
    const float height = room != nullptr ? static_cast<float>(room->height) : 0.0f;
    const int32_t type = s_types[snow ? kSnow : kRain];
    if (snow) {
        ParticleType_Shape(type, 13);
        ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
        ParticleType_Alpha1(type, 0.6f);
        ParticleType_Orientation(type, 0, 360, 0, 0, false);
        ParticleType_Speed(type, 2.5f * f.e, 3.0f * f.e, 0, 0);
        ParticleType_Direction(type, 240, 300, 0, 20);
        // The life comes from the height because the flakes must cross it: at 480 pixels and time
        // scale 1 they live 240 steps, in which 2.5 to 3 pixels a step make a path of 600 to 720
        // pixels.
        const int32_t life = static_cast<int32_t>(std::nearbyint(0.5f * height / f.e));
        ParticleType_Life(type, life, life);
    } else {
        ParticleType_Shape(type, 3);
        ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
        ParticleType_Orientation(type, 0, 0, 0, 0, true);
        ParticleType_Speed(type, 7.0f * f.e, 7.0f * f.e, 0, 0);
        ParticleType_Direction(type, 260, 260, 0, 0);
        ParticleType_Alpha1(type, 0.4f);
        const int32_t life = static_cast<int32_t>(std::nearbyint(0.2f * height / f.e));
        ParticleType_Life(type, life, life);
    }
    const int32_t count = snow ? kSnowCount[f.variant] : kRainCount[f.variant];
    for (int32_t i = 0; i < count; ++i) {
        // Between 30 and 10 pixels above the top edge, so nothing starts inside the room.
        const float y = static_cast<float>(Random_Real(20.0) - 30.0);
        // The spread is 1.2 room widths. A width of 640 gives 0 to 768 for rain, which drifts left
        // as it falls (direction 260), and -60 to 708 for snow, which can drift to either side.
        const float x = static_cast<float>(Random_Real(1.0) * 1.2 * width - (snow ? 60.0 : 0.0));
        f.Make(type, x, y, 1, f.colour);
    }
}

}  // namespace

float Effect_TimeScale()
{
    const float frameRate = g_IsVersion2Runtime
                                ? static_cast<float>(static_cast<int32_t>(GameTimer.GetFPS()))
                                : static_cast<float>(Run_Room != nullptr ? Room_Settings(Run_Room)->speed : 30);
    const float shown = static_cast<float>(FramesPerSecond);
    // At 30 frames a second or less on either figure the effects run unscaled. The test also keeps
    // the divisions below away from zero and their results under 1.
    if (frameRate <= 30.0f || shown <= 30.0f)
        return 1.0f;
    // The nominal rate counts while the shown one keeps near it, otherwise the shown one does. 60
    // against 58 gives a ratio of 1.03 and a scale of 30 / 60 = 0.5; 60 against 40 gives 1.5 and
    // 30 / 40 = 0.75.
    return frameRate / shown < 1.2f ? 30.0f / frameRate : 30.0f / shown;
}

void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    EnsureSystem(&s_below, 100000.0f, 50.0f);
    EnsureSystem(&s_above, -100000.0f, -15000.0f);
    EnsureTypes();
    // Checked after the systems and types are made, so even an unknown kind leaves both systems in
    // existence.
    if (kind < EF_EXPLOSION || kind > EF_SNOW)
        return;
    // Filled in the order of Effect's members, so reordering them changes the meaning of this
    // line. The time scale is taken once here and holds for the whole effect.
    const Effect f{above ? s_above : s_below, size == 0 ? 0 : size == 2 ? 2 : 1, Effect_TimeScale(), x, y, colour};
    switch (kind) {
    case EF_EXPLOSION:
        Explosion(f);
        break;
    case EF_RING:
        RingOrEllipse(f, false);
        break;
    case EF_ELLIPSE:
        RingOrEllipse(f, true);
        break;
    case EF_FIREWORK:
        Firework(f);
        break;
    case EF_SMOKE:
        Smoke(f, false);
        break;
    case EF_SMOKEUP:
        Smoke(f, true);
        break;
    case EF_STAR:
        Sparkle(f, kStar, 4);
        break;
    case EF_SPARK:
        Sparkle(f, kSpark, 9);
        break;
    case EF_FLARE:
        Sparkle(f, kFlare, 8);
        break;
    case EF_CLOUD:
        Cloud(f);
        break;
    case EF_RAIN:
        Weather(f, false);
        break;
    default:
        Weather(f, true);
        break;
    }
}

void Effect_ClearAll()
{
    ParticleSystem_ClearParticles(s_below);
    ParticleSystem_ClearParticles(s_above);
}

void Effect_ForgetTypes()
{
    // The old ids stay in s_types until EnsureTypes overwrites them. Without this call after the
    // type table is emptied, effects would go on using ids that no longer name their types.
    s_typesMade = false;
}

int32_t Effect_BelowSystem()
{
    return s_below;
}

int32_t Effect_AboveSystem()
{
    return s_above;
}
