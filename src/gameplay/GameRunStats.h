#pragma once

#include <array>
#include <cstdint>

namespace bb {

// The figures of the game in progress, from its StartGame.
struct GameFigures {
    // Volleys are counted by the number of balls actually launched; larger ones share the last slot.
    static constexpr int kMaxVolleySize = 8;

    int64_t shots = 0;
    int64_t collected = 0;
    int64_t lost = 0;
    int64_t coins = 0;                               // earned from the coin tool
    std::array<int64_t, 3> toolTouches{};            // by GameRunStats::Tool
    int64_t paidContinues = 0;
    int64_t freeContinues = 0;
    std::array<int64_t, kMaxVolleySize + 1> volleys{}; // [k]: volleys of k balls (k >= 1)
    uint64_t startFrame = 0;
    uint64_t lastGameOverFrame = 0;                  // 0 until its first game over
};

// Plain counters of the whole run (all games since the process started), for the launcher's
// summary line and the autoplay bot, and the same figures for the game in progress (reset when
// a game starts), for the balance simulator. They are statistics, not saved data.
class GameRunStats {
public:
    static constexpr int kMaxVolleySize = GameFigures::kMaxVolleySize;
    enum class Tool : uint8_t { RankUp, DoubleBall, AddCoin };
    using Game = GameFigures;

    static void OnGameStarted(uint64_t frame) { sGames += 1, sGame = Game{}, sGame.startFrame = frame; }
    static void OnShot() { sShots += 1, sGame.shots += 1; }
    static void OnCollected() { sCollected += 1, sGame.collected += 1; }
    static void OnLost() { sLost += 1, sGame.lost += 1; }
    static void OnGameOver(uint64_t frame) { sLastGameOverFrame = frame, sGame.lastGameOverFrame = frame; }
    static void OnVolley(int launched)
    {
        if (launched > 0)
            sGame.volleys[static_cast<size_t>(launched < kMaxVolleySize ? launched : kMaxVolleySize)] += 1;
    }
    static void OnCoinsEarned(int coins) { sGame.coins += coins; }
    static void OnToolTouched(Tool tool) { sGame.toolTouches[static_cast<size_t>(tool)] += 1; }
    static void OnContinue(bool paid) { (paid ? sGame.paidContinues : sGame.freeContinues) += 1; }
    static void Reset() { sGames = sShots = sCollected = sLost = 0, sLastGameOverFrame = 0, sGame = Game{}; }

    static int64_t Games() { return sGames; }
    static int64_t Shots() { return sShots; }
    static int64_t Collected() { return sCollected; }
    static int64_t Lost() { return sLost; }
    static uint64_t LastGameOverFrame() { return sLastGameOverFrame; }
    static const Game& CurrentGame() { return sGame; }

private:
    static inline int64_t sGames = 0;
    static inline int64_t sShots = 0;
    static inline int64_t sCollected = 0;
    static inline int64_t sLost = 0;
    static inline uint64_t sLastGameOverFrame = 0;
    static inline Game sGame{};
};

} // namespace bb
