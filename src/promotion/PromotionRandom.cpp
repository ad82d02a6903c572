/*
 * Draws from one static stream, reseeding it on the first call and whenever the count of game
 * seedings differs from the one last seen.
 */
#include "promotion/PromotionRandom.h"

#include "engine/core/Random.h"
#include "engine/core/RandomStream.h"

#include <cstdint>

namespace bb {

int PromotionRandom::Range(int n)
{
    static RandomStream stream;
    static bool seeded = false;
    static uint64_t seededAt = 0;
    if (!seeded || Random::Seedings() != seededAt) {
        stream.Seed(Random::LastSeed() ^ 0x5E1FAD0Cull);
        seeded = true;
        seededAt = Random::Seedings();
    }
    return stream.Range(n);
}

} // namespace bb
