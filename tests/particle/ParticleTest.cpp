// Particle types, systems and emitters on their own (legacy game: no layer
// placement): the tables and their defaults, particle creation with a fixed
// seed, emitter regions and bursts, the per-step update and the built-in
// effects' types and time scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "particle/Effect.h"
#include "particle/Particle.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleSystemDraw.h"
#include "particle/ParticleSystemUpdate.h"
#include "particle/ParticleType.h"
#include "render/GPUState.h"
#include "render/GraphicsState.h"
#include "vm/MainLoop.h"
#include "vm/Random.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/Timing.h"

namespace {

// Exercises particle types, systems, emitters and effects through their id-based functions and
// checks the stored records directly. SetUp empties the global tables, so ids start from 0, and
// fixes the random seed, so runs repeat. Messages go to m_console, which tests compare whole;
// TearDown points DebugConsole back before that member is gone. One makes a system with a single
// particle at 10, 20, and First looks up that system's first particle again after updates. Tests
// that change further globals, such as the frame rate, save and restore them themselves.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Particle_ClearAll();
        Random_SetSeed(1234);
        m_saved = DebugConsole;
        DebugConsole = &m_console;
    }
    void TearDown() override
    {
        DebugConsole = m_saved;
        Particle_ClearAll();
    }
    // A system holding count particles of a fresh type set up by the caller.
    const CParticle& One(int32_t type)
    {
        m_system = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(m_system, 10, 20, type, 1);
        return ParticleSystem_Get(m_system)->particles.at(0);
    }
    // Looked up anew on each call, because deaths and spawns can change the vector and leave an
    // older reference dangling.
    CParticle& First() { return ParticleSystem_Get(m_system)->particles.at(0); }

    CaptureConsole m_console;
    tagIConsole* m_saved = nullptr;
    int32_t m_system = -1;
};

TEST_F(ParticleTest, ANewTypeHasTheDefaultsAndClearKeepsBlendAndTheChannelWords)
{
    const int32_t t = ParticleType_Create();
    const CParticleType* type = ParticleType_Get(t);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->shape, 0);
    EXPECT_EQ(type->sprite, -1);
    EXPECT_EQ(type->sizeMin, 1.0f);
    EXPECT_EQ(type->lifeMin, 100);
    EXPECT_EQ(type->lifeMax, 100);
    EXPECT_EQ(type->gravityDirection, 270.0f);
    EXPECT_EQ(type->colour[0], 0xFFFFFFu);
    EXPECT_EQ(type->alpha[2], 1.0f);
    EXPECT_FALSE(type->additive);

    ParticleType_Blend(t, true);
    ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Shape(t, 7);
    // Clear works on the record in place, so the pointer taken above stays valid. The blend flag
    // survives, and so does colour[5], the 6 given as the last channel bound, while colour[0]
    // returns to white.
    ParticleType_Clear(t);
    EXPECT_TRUE(type->additive);
    EXPECT_EQ(type->colour[5], 6u);
    EXPECT_EQ(type->colour[0], 0xFFFFFFu);
    EXPECT_EQ(type->colourMode, 0);
    EXPECT_EQ(type->shape, 0);

    // Two alphas fill the three stored ones: the middle becomes (1 + 0) / 2 = 0.5.
    ParticleType_Alpha2(t, 1, 0);
    EXPECT_EQ(type->alpha[0], 1.0f);
    EXPECT_EQ(type->alpha[1], 0.5f);
    EXPECT_EQ(type->alpha[2], 0.0f);
}

TEST_F(ParticleTest, IdsReuseTheLowestFreeSlotAndInvalidIdsDoNothing)
{
    for (int i = 0; i < 5; ++i)
        ParticleType_Create();
    // Ids 0 to 4 exist. Freeing 2 makes the next create return 2, and the one after it extends the
    // table with 5, so 6 in the loop below is the first id past the end.
    ParticleType_Destroy(2);
    EXPECT_EQ(ParticleType_Count(), 4);
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleType_Create(), 5);
    for (int32_t bad : {-1, 6, 1000}) {
        EXPECT_FALSE(ParticleType_Exists(bad));
        ParticleType_Shape(bad, 3);
        EXPECT_FALSE(ParticleSystem_Exists(bad));
        EXPECT_EQ(ParticleSystem_CountParticles(bad), 0);
        EXPECT_EQ(ParticleEmitter_Create(bad), -1);
    }
}

TEST_F(ParticleTest, CreationDrawsTheSameParticlesForTheSameSeed)
{
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 1, 3, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Life(t, 10, 20);
    ParticleType_Size(t, 0.4f, 0.3f, 0, 0);  // a reversed range yields its minimum
    const int32_t s = ParticleSystem_Create(-1, true);
    Random_SetSeed(77);
    ParticleSystem_CreateParticles(s, 5, 6, t, 3);
    // A copy, because clearing and refilling the system overwrites this vector.
    const std::vector<CParticle> first = ParticleSystem_Get(s)->particles;
    ParticleSystem_ClearParticles(s);
    Random_SetSeed(77);
    ParticleSystem_CreateParticles(s, 5, 6, t, 3);
    const std::vector<CParticle>& again = ParticleSystem_Get(s)->particles;
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].speed, again[i].speed);
        EXPECT_EQ(first[i].direction, again[i].direction);
        EXPECT_EQ(first[i].life, again[i].life);
        EXPECT_EQ(first[i].seed, again[i].seed);
        EXPECT_GE(first[i].life, 10);
        // The upper end of the range is not reached: lives run from 10 to 19.
        EXPECT_LT(first[i].life, 20);
        EXPECT_EQ(first[i].size, 0.4f);
        EXPECT_EQ(first[i].x, 5.0f);
    }
    EXPECT_NE(first[0].seed, first[1].seed);
}

TEST_F(ParticleTest, CreationReportsAMissingSystemOrTypeOnce)
{
    const int32_t s = ParticleSystem_Create(-1, true);
    // Five particles are asked for and the captured text is a single message, so the check is made
    // per call, not per particle.
    ParticleSystem_CreateParticles(s, 0, 0, 9, 5);
    EXPECT_EQ(m_console.text, "part_particles_create :: particle type does not exist!");
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
    m_console.text.clear();
    // Type 0 is missing as well, yet the one message names the system: that is checked first.
    ParticleSystem_CreateParticlesColour(s + 1, 0, 0, 0, 0xFF, 5);
    EXPECT_EQ(m_console.text, "part_particles_create :: particle system does not exist!");
}

TEST_F(ParticleTest, ColourModesGiveTheirStartingColours)
{
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_Create(-1, true);
    ParticleType_ColourRGB(t, 0, 255, 10, 10, 200, 200);
    // Red is the low byte, then green, then blue. Among 500 particles a red of 255 would be likely
    // to turn up if the range included it; equal bounds give a fixed channel, here 10 and 200.
    ParticleSystem_CreateParticles(s, 0, 0, t, 500);
    for (const CParticle& p : ParticleSystem_Get(s)->particles) {
        EXPECT_LT(p.colour & 0xFF, 255u) << "the maximum is never reached";
        EXPECT_EQ(p.colour >> 8 & 0xFF, 10u);
        EXPECT_EQ(p.colour >> 16 & 0xFF, 200u);
    }
    ParticleSystem_ClearParticles(s);
    ParticleType_ColourHSV(t, 0, 0, 0, 0, 255, 255);  // no saturation: grey at full value
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    EXPECT_EQ(ParticleSystem_Get(s)->particles[0].colour, 0xFFFFFFu);
    ParticleSystem_ClearParticles(s);
    ParticleType_Colour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    // The colour passed in wins over the type's own three colours.
    ParticleSystem_CreateParticlesColour(s, 0, 0, t, 0x123456, 2);
    EXPECT_EQ(ParticleSystem_Get(s)->particles[1].colour, 0x123456u);
}

// Colour and alpha over a life of 10 steps, after each update.
TEST_F(ParticleTest, ColourAndAlphaFollowTheLife)
{
    const int32_t t = ParticleType_Create();
    ParticleType_Life(t, 10, 10);
    ParticleType_Alpha3(t, 1.0f, 0.5f, 0.0f);
    ParticleType_Colour2(t, 0x000000, 0x0000FF);
    One(t);
    // After 5 steps red is 127.5, rounded to the even 128. After 8 it is 0.8 x 255 = 204, and
    // alpha is 0.6 into its second half: 0.5 - 0.6 x 0.5 = 0.2.
    const struct {
        int steps;
        uint32_t red;
        float alpha;
    } cases[] = {
        {1, 26, 0.9f},   // t = 0.1: red 25.5 rounds to even 26; alpha 1 - 0.2 x 0.5
        {5, 128, 0.5f},  // half the life: the middle alpha
        {8, 204, 0.2f},
    };
    // Carried over between the cases, so steps counts from the particle's birth: 1 update, then 4
    // more, then 3.
    int done = 0;
    for (const auto& c : cases) {
        for (; done < c.steps; ++done)
            ParticleSystem_Update(m_system);
        EXPECT_EQ(First().colour, c.red) << c.steps;
        EXPECT_NEAR(First().alpha, c.alpha, 1e-6) << c.steps;
    }

    ParticleType_Colour3(t, 0x000000, 0x0000FF, 0x00FF00);  // three colours: the second half merges 2 into 3
    ParticleSystem_Update(m_system);                        // age 9: t = 1.8
    // 1.8 is 0.8 of the way from the second colour to the third: red 0.2 x 255 = 51 (0x33), green
    // 0.8 x 255 = 204 (0xCC). A living particle takes up its type's changed colours at the next
    // update.
    EXPECT_EQ(First().colour, 0x00CC33u);
}

TEST_F(ParticleTest, GravityTurnsAMovingParticleAndSpeedNeverGoesNegative)
{
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 2, 2, 0, 0);
    ParticleType_Gravity(t, 0.5f, 270);
    One(t);
    // A speed of 2 to the right and a downward pull of 0.5 give sqrt(4 + 0.25) = 2.06, at
    // atan(0.25) = 14.04 degrees below the horizontal, so 360 - 14.04 = 345.96. The move already
    // uses the new velocity, which takes y to about 20.5.
    ParticleSystem_Update(m_system);
    EXPECT_NEAR(First().direction, 345.96, 0.01);
    EXPECT_NEAR(First().speed, 2.06, 0.01);
    EXPECT_EQ(First().xPrevious, 10.0f);
    EXPECT_GT(First().x, 11.9f);
    EXPECT_GT(First().y, 20.4f) << "screen y grows downwards";

    const int32_t slow = ParticleType_Create();
    ParticleType_Speed(slow, 1, 1, -3, 0);
    ParticleType_Direction(slow, 90, 90, 0, 0);
    One(slow);
    ParticleSystem_Update(m_system);
    // 1 - 3 would be -2. The speed is held at 0 before the move, or y would have changed.
    EXPECT_EQ(First().speed, 0.0f);
    EXPECT_EQ(First().y, 20.0f);
}

TEST_F(ParticleTest, ADirectionWiggleSwingsThePathWithoutChangingTheDirection)
{
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 1, 1, 0, 0);
    ParticleType_Direction(t, 0, 0, 0, 10);
    One(t);
    float lowest = 0, highest = 0;
    for (int step = 0; step < 24; ++step) {
        const float y = First().y;
        ParticleSystem_Update(m_system);
        const float dy = y - First().y;  // up is positive
        lowest = std::fmin(lowest, dy);
        highest = std::fmax(highest, dy);
        EXPECT_EQ(First().direction, 0.0f);
    }
    // At speed 1 the vertical step is the sine of the swung angle, so the extremes are 0.1736
    // either way. The 24 steps must take in both peaks. The wiggle enters the movement alone,
    // which is why direction stays 0.
    EXPECT_NEAR(highest, std::sin(10 * M_PI / 180), 1e-4);
    EXPECT_NEAR(lowest, -std::sin(10 * M_PI / 180), 1e-4);
}

TEST_F(ParticleTest, AParticleDiesInTheUpdateThatReachesItsLifeAndSpawnsItsDeathType)
{
    const int32_t spark = ParticleType_Create();
    ParticleType_Life(spark, 50, 50);
    const int32_t t = ParticleType_Create();
    ParticleType_Life(t, 10, 10);
    ParticleType_Death(t, 3, spark);
    One(t);
    // At age 9 of 10 the particle still lives; the tenth update removes it and leaves three
    // sparks.
    for (int i = 0; i < 9; ++i)
        ParticleSystem_Update(m_system);
    EXPECT_EQ(ParticleSystem_CountParticles(m_system), 1);
    ParticleSystem_Update(m_system);
    ASSERT_EQ(ParticleSystem_CountParticles(m_system), 3);
    EXPECT_EQ(First().type, spark);
    EXPECT_EQ(First().age, 1) << "spawned in the life pass, they pass through it in the same step";

    ParticleType_Destroy(spark);  // typeless particles age and die but do not move
    ParticleSystem_Update(m_system);
    EXPECT_EQ(First().age, 2);
    EXPECT_EQ(First().xPrevious, 10.0f);
}

TEST_F(ParticleTest, AStepSpawnOfTheParticlesOwnTypeIsReportedAndSpawnsNothing)
{
    const int32_t t = ParticleType_Create();
    ParticleType_Step(t, 1, t);
    One(t);
    // This report goes to ReleaseConsole, not to the console the fixture captures. ExitCode and
    // ErrorOccurred are put back too, so that the error raised here cannot reach later tests.
    CaptureConsole release;
    tagIConsole* saved = ReleaseConsole;
    ReleaseConsole = &release;
    const int exitCode = ExitCode;
    const bool occurred = ErrorOccurred;
    ParticleSystem_Update(m_system);
    ParticleSystem_Update(m_system);
    ReleaseConsole = saved;
    ExitCode = exitCode;
    ErrorOccurred = occurred;
    EXPECT_EQ(ParticleSystem_CountParticles(m_system), 1);
    size_t reports = 0;
    // Moving at one past each match's start makes find go on to the next occurrence instead of
    // returning the same one.
    for (size_t at = 0;
         (at = release.text.find("a particle cannot spawn another of the same type", at)) != std::string::npos; ++at)
        ++reports;
    EXPECT_EQ(reports, 2u) << "every step, not aborting";
}

// Particles that cannot be drawn (no life, a shape outside 0..13) are
// skipped, and the blend mode is normal after every system, whatever it
// was and whatever its particles asked for.
TEST_F(ParticleTest, DrawingSkipsParticlesThatCannotBeDrawnAndLeavesTheBlendNormal)
{
    const BlendFactors normal = Graphics_BlendModeFactors(0);
    const BlendFactors additive = Graphics_BlendModeFactors(1);
    // The two modes must differ in this factor, or the checks after drawing would pass even if the
    // blend were left additive.
    ASSERT_NE(normal.destination, additive.destination);
    const int32_t lifeless = ParticleType_Create();
    ParticleType_Blend(lifeless, true);
    ParticleType_Life(lifeless, 0, 0);
    const int32_t shapeless = ParticleType_Create();
    ParticleType_Blend(shapeless, true);
    // 14 is the first shape past the valid ones. Both types ask for additive blending, so neither
    // drawing order may let a skipped particle leave that mode set.
    ParticleType_Shape(shapeless, 14);
    const int32_t s = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(s, 0, 0, lifeless, 1);
    ParticleSystem_CreateParticles(s, 0, 0, shapeless, 1);
    for (bool oldestFirst : {true, false}) {
        ParticleSystem_DrawOrder(s, oldestFirst);
        Graphics_SetBlendMode(1);
        ParticleSystem_DrawIt(s);
        EXPECT_EQ(GPUState_GetRenderState(RS_SRCBLEND), normal.source);
        EXPECT_EQ(GPUState_GetRenderState(RS_DESTBLEND), normal.destination);
    }
    Graphics_SetBlendMode(1);
    ParticleSystem_DrawIt(ParticleSystem_Create(-1, true));  // an empty system too
    EXPECT_EQ(GPUState_GetRenderState(RS_DESTBLEND), normal.destination);
}

TEST_F(ParticleTest, EmitterRegionsKeepTheirParticlesInsideTheirShape)
{
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t e = ParticleEmitter_Create(s);
    const struct {
        int32_t shape, distribution;
    } cases[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {3, 0}, {3, 2}};
    for (const auto& c : cases) {
        ParticleSystem_ClearParticles(s);
        ParticleEmitter_Region(s, e, 100, 200, 50, 70, c.shape, c.distribution);
        ParticleEmitter_Burst(s, e, t, 300);
        ASSERT_EQ(ParticleSystem_CountParticles(s), 300);
        for (const CParticle& p : ParticleSystem_Get(s)->particles) {
            // Scales the region, 100..200 by 50..70, to 0..1 on both axes. Shape 1 is an ellipse,
            // so the squared distance from the centre is at most 0.5 x 0.5 = 0.25. Shape 2 is a
            // diamond, where the two offsets add up to at most 0.5. Shape 3 is the line fx = fy.
            // The extra 0.0001 allows for float rounding.
            const float fx = (p.x - 100) / 100;
            const float fy = (p.y - 50) / 20;
            if (c.shape == 1)
                EXPECT_LE((fx - 0.5f) * (fx - 0.5f) + (fy - 0.5f) * (fy - 0.5f), 0.2501f);
            else if (c.shape == 2)
                EXPECT_LE(std::fabs(fx - 0.5f) + std::fabs(fy - 0.5f), 0.5001f);
            else
                EXPECT_NEAR(fx, fy, 1e-4) << "on the diagonal";
        }
    }
}

TEST_F(ParticleTest, ANegativeBurstMakesAtMostOneParticleNowAndThen)
{
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t e = ParticleEmitter_Create(s);
    int made = 0;
    for (int i = 0; i < 400; ++i) {
        const int32_t before = ParticleSystem_CountParticles(s);
        ParticleEmitter_Burst(s, e, t, -4);
        const int32_t now = ParticleSystem_CountParticles(s) - before;
        ASSERT_LE(now, 1);
        made += now;
    }
    // A burst of -4 makes one particle with a chance of 1 in 4, about 100 in 400 tries; the limits
    // leave 40 either way.
    EXPECT_GT(made, 60);
    EXPECT_LT(made, 140);
}

TEST_F(ParticleTest, StreamsBurstEveryUpdateOnlyFromEmittersThatExist)
{
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Stream(s, e, t, 2);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 2);
    ParticleEmitter_Destroy(s, e);
    // The destroyed slot still takes settings without a message, but the update passes over it, so
    // the count stays at 2 instead of rising to 7.
    ParticleEmitter_Stream(s, e, t, 5);
    EXPECT_EQ(ParticleSystem_Get(s)->emitters[e].streamCount, 5) << "stored on the destroyed emitter";
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 2);
    EXPECT_EQ(ParticleEmitter_Create(s), e) << "the slot is taken again";

    // Emitter 7 has no slot at all, which is reported, unlike the destroyed one above.
    ParticleEmitter_Stream(s, 7, t, 1);
    EXPECT_EQ(m_console.text, "part_emitter_stream :: specified emitter does not exist");
    m_console.text.clear();
    ParticleEmitter_Stream(s + 1, 0, t, 1);
    EXPECT_EQ(m_console.text, "part_emitter_stream :: particle system does not exist!");
}

TEST_F(ParticleTest, TheLiveEmitterCounterFollowsEveryWayEmittersEnd)
{
    const int32_t before = Particle_LiveEmitters();
    const int32_t s = ParticleSystem_Create(-1, true);
    for (int i = 0; i < 3; ++i)
        ParticleEmitter_Create(s);
    EXPECT_EQ(Particle_LiveEmitters(), before + 3);
    ParticleEmitter_Destroy(s, 1);
    // Destroying the same emitter again must not lower the counter a second time. Destroying the
    // system then takes off the two that are left.
    ParticleEmitter_Destroy(s, 1);
    EXPECT_EQ(Particle_LiveEmitters(), before + 2);
    ParticleSystem_Destroy(s);
    EXPECT_EQ(Particle_LiveEmitters(), before);
    const int32_t other = ParticleSystem_Create(-1, true);
    ParticleEmitter_Create(other);
    ParticleEmitter_DestroyAll(other);
    EXPECT_EQ(Particle_LiveEmitters(), before);
}

TEST_F(ParticleTest, TheEffectTimeScaleFollowsTheRoomSpeedAndTheFrameRate)
{
    const bool version2 = g_IsVersion2Runtime;
    const int32_t fps = FramesPerSecond;
    const double target = GameTimer.GetFPS();
    g_IsVersion2Runtime = true;
    // The scale is 30 over the frame rate and is held at 1: 45 gives 30 / 45, while 25 would give
    // 1.2. A shown rate of 55 is close enough to the room speed to count as 60, giving 0.5 instead
    // of 30 / 55 = 0.545.
    const struct {
        double speed;
        int32_t shown;
        float e;
    } cases[] = {{30, 30, 1.0f}, {60, 25, 1.0f}, {60, 60, 0.5f}, {60, 45, 30.0f / 45.0f}, {60, 55, 0.5f}};
    for (const auto& c : cases) {
        GameTimer.SetFPS(c.speed);
        FramesPerSecond = c.shown;
        EXPECT_FLOAT_EQ(Effect_TimeScale(), c.e) << c.speed << " " << c.shown;
    }
    // EXPECT checks do not leave the test when they fail, so these restores still run.
    GameTimer.SetFPS(target);
    FramesPerSecond = fps;
    g_IsVersion2Runtime = version2;
}

TEST_F(ParticleTest, EffectsMakeTheirTypesOnceAndReuseTheirTwoSystems)
{
    const int32_t fps = FramesPerSecond;
    // At 30 frames a second the time scale is 1, so the life and growth checked below are
    // unscaled.
    FramesPerSecond = 30;
    Effect_Create(true, EF_RING, 100, 100, 1, 0xFF);
    const int32_t above = Effect_AboveSystem();
    ASSERT_TRUE(ParticleSystem_Exists(above));
    EXPECT_EQ(ParticleSystem_Get(above)->depth, -100000.0f);
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000.0f);
    EXPECT_EQ(ParticleType_Count(), 35);
    ASSERT_EQ(ParticleSystem_CountParticles(above), 1);
    // A copy of the ring at birth, when its size is 0; one update then grows it by 0.25.
    const CParticle ring = ParticleSystem_Get(above)->particles[0];
    EXPECT_GE(ring.life, 13);
    EXPECT_LE(ring.life, 15);
    EXPECT_EQ(ring.size, 0.0f);
    EXPECT_EQ(ring.colour, 0xFFu);
    ParticleSystem_Update(above);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(above)->particles[0].size, 0.25f);

    Effect_Create(false, EF_EXPLOSION, 0, 0, 5, 0xFF);  // size 5: the medium variant
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), 21);
    Effect_Create(false, 12, 0, 0, 0, 0);  // not an effect
    // Clearing removes the particles but keeps the system, so the firework below goes into the
    // same id.
    Effect_ClearAll();
    EXPECT_EQ(ParticleSystem_CountParticles(above), 0);
    Effect_Create(true, EF_FIREWORK, 0, 0, 2, 0xFF);
    EXPECT_EQ(Effect_AboveSystem(), above);
    EXPECT_EQ(ParticleSystem_CountParticles(above), 250);
    EXPECT_EQ(ParticleType_Count(), 35) << "made once";
    // This leaves the effects with ids of types that are gone. The next effect has to notice and
    // make all 35 again.
    ParticleType_DestroyAll();
    Effect_Create(true, EF_STAR, 0, 0, 0, 0xFF);
    EXPECT_EQ(ParticleType_Count(), 35) << "made again after the table was emptied";
    FramesPerSecond = fps;
}

}  // namespace
