#pragma once

#include <cstdint>

namespace bb {

// Plain counters of the whole run (all games since the process started), for the launcher's
// summary line and the autoplay bot. They are statistics, not saved data.
class GameRunStats {
public:
    static void OnGameStarted() { sGames += 1; }
    static void OnShot() { sShots += 1; }
    static void OnCollected() { sCollected += 1; }
    static void OnLost() { sLost += 1; }
    static void OnGameOver(uint64_t frame) { sLastGameOverFrame = frame; }
    static void Reset() { sGames = sShots = sCollected = sLost = 0, sLastGameOverFrame = 0; }

    static int64_t Games() { return sGames; }
    static int64_t Shots() { return sShots; }
    static int64_t Collected() { return sCollected; }
    static int64_t Lost() { return sLost; }
    static uint64_t LastGameOverFrame() { return sLastGameOverFrame; }

private:
    static inline int64_t sGames = 0;
    static inline int64_t sShots = 0;
    static inline int64_t sCollected = 0;
    static inline int64_t sLost = 0;
    static inline uint64_t sLastGameOverFrame = 0;
};

} // namespace bb
