/*
 * Keeps one process-wide RandomStream behind static calls, with the last seed and a seeding count
 * beside it; integer and float draws share that stream, so the order of calls decides the results.
 */
#include "engine/core/Random.h"

#include "engine/core/RandomStream.h"

namespace bb {

namespace {

RandomStream& Gen()
{
    static RandomStream generator(0);
    return generator;
}
uint64_t gSeed = 0;
uint64_t gSeedings = 0;

} // namespace

void Random::Seed(uint64_t seed)
{
    gSeed = seed;
    ++gSeedings;
    Gen().Seed(seed);
}

uint64_t Random::LastSeed() { return gSeed; }

uint64_t Random::Seedings() { return gSeedings; }

uint64_t Random::NextU64() { return Gen().Next(); }

int Random::Range(int n) { return Gen().Range(n); }

int Random::Range(int min, int max)
{
    if (max <= min)
        return min;
    // Range(3, 7) draws 0 to 3 and returns 3 to 6; max - min has to fit in an int.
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
