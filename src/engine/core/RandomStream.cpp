/*
 * Expands one seed into four state words and steps them to give 64-bit draws, which Range narrows
 * to an int without bias.
 */
#include "engine/core/RandomStream.h"

namespace bb {

namespace {
uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
} // namespace

void RandomStream::Seed(uint64_t seed)
{
    // SplitMix advances the local seed on each call, so the four words differ and the state cannot
    // be all zero, which Next would never leave.
    for (uint64_t& word : s)
        word = SplitMix(seed);
}

uint64_t RandomStream::Next()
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

int RandomStream::Range(int n)
{
    if (n <= 0)
        return 0;
    const uint64_t bound = static_cast<uint64_t>(n);
    // The largest multiple of bound that fits: for bound 10 it is UINT64_MAX - 5, and the six
    // draws from there up are redrawn, since they would favour remainders 0 to 5.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t x;
    do {
        x = Next();
    } while (x >= limit);
    return static_cast<int>(x % bound);
}

} // namespace bb
