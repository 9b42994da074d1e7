// WELL512a with a selectable tempering mask; see Random.h.
#include "vm/Random.h"

namespace {

constexpr uint32_t kCurrentMask = 0xDA442D24u;
constexpr uint32_t kOldMask = 0xDA442D20u;

struct RandomState {
    uint32_t words[16];
    uint32_t index;
    int32_t seed;
    uint32_t mask;
};

// Each word is the next step of a 16-bit-style LCG walk from the seed. The
// product wraps in 32 bits and is shifted as a signed value, so a negative
// step leaves its copied sign bits (all but the top one) in the word.
constexpr void FillState(RandomState& state, int32_t seed)
{
    state.seed = seed;
    int32_t p = seed;
    for (uint32_t& word : state.words) {
        const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(p) * 214013u + 2531011u);
        p = (step >> 16) & 0x7FFFFFFF;
        word = static_cast<uint32_t>(p);
    }
    state.index = 0;
}

constexpr RandomState SeededState(int32_t seed)
{
    RandomState state{};
    state.mask = kCurrentMask;
    FillState(state, seed);
    return state;
}

// Seeded at compile time, so code running during static initialisation
// already draws from the seed-0 sequence.
constinit RandomState g_random = SeededState(0);

}  // namespace

void Random_Start()
{
    g_random = SeededState(0);
}

int32_t Random_SetSeed(int32_t seed)
{
    FillState(g_random, seed);
    return seed;
}

int32_t Random_GetSeed()
{
    return g_random.seed;
}

uint32_t Random_Next()
{
    uint32_t* s = g_random.words;
    uint32_t i = g_random.index;

    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    s[i] = a;
    const uint32_t d = a ^ ((a << 5) & g_random.mask);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_random.index = i;
    return s[i];
}

int32_t Random_Below(int32_t n)
{
    const uint32_t value = Random_Next();
    // 0 - n in unsigned arithmetic is |n| for every negative n, INT32_MIN too.
    const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (magnitude == 0)
        return 0;
    return static_cast<int32_t>(value % magnitude);
}

double Random_Real(double x)
{
    return static_cast<double>(Random_Next()) * (1.0 / 4294967296.0) * x;
}

void Random_UseOldVersion(bool useOld)
{
    g_random.mask = useOld ? kOldMask : kCurrentMask;
}
