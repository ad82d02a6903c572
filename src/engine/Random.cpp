/*
 * Produces all random values from one process-wide generator, reached through Gen() and shared by
 * every caller, so each draw shifts the sequence for the others. Seed restarts that sequence; the
 * integer and float helpers all reduce raw 64-bit draws.
 */
#include "engine/Random.h"

namespace bb {

namespace {

// xoshiro256** seeded through splitmix64: small, fast and identical on every compiler.
struct Generator {
    uint64_t s[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull};

    static uint64_t SplitMix(uint64_t& x)
    {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    void Seed(uint64_t seed)
    {
        // SplitMix advances the local seed by reference, so the four words differ. An all-zero
        // state, which would yield zeros forever, cannot arise even from seed 0.
        for (uint64_t& word : s)
            word = SplitMix(seed);
    }
    uint64_t Next()
    {
        const uint64_t result = Rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

Generator& Gen()
{
    // Built on first use with seed 0: runs that never call Seed repeat the same sequence.
    static Generator generator = [] {
        Generator g;
        g.Seed(0);
        return g;
    }();
    return generator;
}

} // namespace

void Random::Seed(uint64_t seed) { Gen().Seed(seed); }

uint64_t Random::NextU64() { return Gen().Next(); }

int Random::Range(int n)
{
    if (n <= 0)
        return 0;
    // Rejection keeps every value equally likely.
    const uint64_t bound = static_cast<uint64_t>(n);
    // Largest usable multiple of bound: for n = 6 the top four 64-bit values are redrawn.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t x;
    do {
        x = Gen().Next();
    } while (x >= limit);
    return static_cast<int>(x % bound);
}

int Random::Range(int min, int max)
{
    // max is exclusive: Range(3, 5) gives 3 or 4. An empty or reversed interval returns min
    // without a draw.
    if (max <= min)
        return min;
    return min + Range(max - min);
}

float Random::Value()
{
    // 24 random bits over 2^24 steps, so both 0 and 1 can come out.
    const uint64_t bits = Gen().Next() >> 40;
    return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

} // namespace bb
