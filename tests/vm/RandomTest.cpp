// The engine's random generator: seeded sequences, the drawing helpers built
// on it, and the state it starts in.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "FreshProcess.h"
#include "vm/Random.h"

namespace {

struct SeedCase {
    int32_t seed;
    uint32_t first[5];
};

// Derived once by an independent re-implementation of the seeding walk and
// WELL512a; 20000 and INT32_MIN take the walk through negative products,
// whose copied sign bits stay in the state words.
const SeedCase kSeedCases[] = {
    {0, {0xCDC05DCFu, 0xF6780AEFu, 0x41457DF1u, 0xA5BC7F31u, 0xE07406E7u}},
    {12345, {0x6645F496u, 0x2034EB28u, 0x82082B01u, 0x7A69ECF3u, 0x6CE1A31Eu}},
    {-7, {0x3A309741u, 0x881D6D40u, 0x591C37E0u, 0x8A39F570u, 0xC21186C7u}},
    {20000, {0x1614F4FDu, 0x6CC426E7u, 0xB9F950E2u, 0, 0}},
    {INT32_MIN, {0xF6F416D3u, 0x4D7DCC2Du, 0xFF00B921u, 0, 0}},
};

void ExpectSequence(const SeedCase& c)
{
    for (uint32_t expected : c.first) {
        if (expected == 0)
            break;
        EXPECT_EQ(Random_Next(), expected) << "seed " << c.seed;
    }
}

TEST(Random, SeedGivesItsSequenceEveryTime)
{
    for (const SeedCase& c : kSeedCases) {
        EXPECT_EQ(Random_SetSeed(c.seed), c.seed);
        EXPECT_EQ(Random_GetSeed(), c.seed);
        ExpectSequence(c);
        // Seeding again restarts the sequence, wherever it stood.
        Random_SetSeed(c.seed);
        ExpectSequence(c);
    }
}

TEST(Random, StartsInTheSeedZeroState)
{
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(Random_GetSeed(), 0);
        ExpectSequence(kSeedCases[0]);
    });
}

// A new game run starts where a process starts, whatever the last one drew.
TEST(Random, StartGoesBackToTheSeedZeroState)
{
    Random_SetSeed(12345);
    Random_UseOldVersion(true);
    Random_Next();
    Random_Start();
    EXPECT_EQ(Random_GetSeed(), 0);
    ExpectSequence(kSeedCases[0]);
}

TEST(Random, OldMaskKeepsTheSequence)
{
    // The two masks differ only in bit 2, which (a << 5) never sets, so the
    // older variant yields the same numbers.
    Random_UseOldVersion(true);
    Random_SetSeed(0);
    ExpectSequence(kSeedCases[0]);
    Random_UseOldVersion(false);
    Random_SetSeed(12345);
    ExpectSequence(kSeedCases[1]);
}

struct BelowCase {
    int32_t n;
    int32_t expected[4];
};

TEST(Random, BelowTakesTheMagnitudeOfN)
{
    const BelowCase cases[] = {
        {7, {6, 2, 6, 6}},
        {-7, {6, 2, 6, 6}},
        {1, {0, 0, 0, 0}},
        {INT32_MIN, {1304452559, 1987578607, 1095073265, 633110321}},
    };
    for (const BelowCase& c : cases) {
        Random_SetSeed(0);
        for (int32_t expected : c.expected)
            EXPECT_EQ(Random_Below(c.n), expected) << "n " << c.n;
    }
}

TEST(Random, BelowZeroGivesZeroAndStillDraws)
{
    Random_SetSeed(0);
    EXPECT_EQ(Random_Below(0), 0);
    EXPECT_EQ(Random_Next(), kSeedCases[0].first[1]);
}

TEST(Random, RealScalesTheNextOutput)
{
    Random_SetSeed(0);
    EXPECT_DOUBLE_EQ(Random_Real(10.0), 8.037165289279073);
    EXPECT_DOUBLE_EQ(Random_Real(10.0), 9.627692063804716);
    EXPECT_DOUBLE_EQ(Random_Real(1.0), 0x41457DF1u / 4294967296.0);
    for (int i = 0; i < 1000; ++i) {
        const double r = Random_Real(3.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 3.0);
    }
}

}  // namespace
