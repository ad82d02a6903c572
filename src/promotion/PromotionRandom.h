#pragma once

namespace bb {

// The promotion's own stream of random numbers (its random icon, app and picture). Its choices
// come when the network lets them (an icon that has just arrived, a catalogue that came late);
// drawn from the game's stream, they would make the balls of a game depend on the server's pace.
// Seeded from the run's seed (Random::LastSeed) and started afresh at every Random::Seed, so a
// run replays its picks too. Main thread only.
class PromotionRandom {
public:
    // Uniform integer in [0, n); 0 when n <= 0.
    static int Range(int n);
};

} // namespace bb
