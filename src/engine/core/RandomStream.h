#pragma once

#include <cstdint>

namespace bb {

// One generator of random numbers with its own state: xoshiro256** seeded through splitmix64,
// small, fast and identical on every compiler. The game's shared one is Random; a subsystem
// whose draws must not shift the game's (the ad layer, whose calls come whenever the networks
// answer) keeps a stream of its own.
class RandomStream {
public:
    explicit RandomStream(uint64_t seed = 0) { Seed(seed); }

    void Seed(uint64_t seed);
    uint64_t Next();
    // Uniform integer in [0, n) by rejection, so every value is equally likely; 0 when n <= 0.
    int Range(int n);

private:
    uint64_t s[4] = {};
};

} // namespace bb
