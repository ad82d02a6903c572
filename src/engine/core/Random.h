#pragma once

#include <cstdint>

namespace bb {

// The game's one source of random numbers. Seeded once per run (`--seed`), so a headless run
// replays exactly; the generator and both distributions are written out here rather than taken
// from the standard library, whose distributions differ between toolchains.
class Random {
public:
    static void Seed(uint64_t seed);
    // The seed of the last Seed() (0 before any): streams of their own start from it.
    static uint64_t LastSeed();
    // How many times Seed() has run: a stream of its own starts again when this changes.
    static uint64_t Seedings();
    // Uniform integer in [0, n); 0 when n <= 0.
    static int Range(int n);
    // Uniform integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    // Uniform float in [min, max], both bounds reachable.
    static float Range(float min, float max);
    // Uniform float in [0, 1].
    static float Value();
    static uint64_t NextU64();
};

} // namespace bb
