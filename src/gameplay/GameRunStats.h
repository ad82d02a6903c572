#pragma once

#include "engine/core/Time.h"

#include <algorithm>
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
//
// Two of them are for long runs, to show that play never stands still and every game ends:
// the longest stretch of frames without a shot, a collection or a game over (from the first
// game's start on), and the longest stretch of play that did not end (from a game's start or
// a continue to its next game over, or to giving the game up). Both include the stretch still
// open at the frame they are read.
class GameRunStats {
public:
    static constexpr int kMaxVolleySize = GameFigures::kMaxVolleySize;
    enum class Tool : uint8_t { RankUp, DoubleBall, AddCoin };
    using Game = GameFigures;

    static void OnGameStarted()
    {
        sGames += 1;
        sGame = Game{};
        sGame.startFrame = Time::FrameCount();
        sWatching = true;
        NoteProgress();
        ClosePlay();
        OpenPlay();
    }
    static void OnShot() { sShots += 1, sGame.shots += 1, NoteProgress(); }
    static void OnCollected() { sCollected += 1, sGame.collected += 1, NoteProgress(); }
    static void OnLost() { sLost += 1, sGame.lost += 1; }
    static void OnGameOver(uint64_t frame)
    {
        sLastGameOverFrame = frame;
        sGame.lastGameOverFrame = frame;
        NoteProgress();
        ClosePlay();
    }
    static void OnContinued() { OpenPlay(); }
    static void OnGameGivenUp() { ClosePlay(); }
    static void OnVolley(int launched)
    {
        if (launched > 0)
            sGame.volleys[static_cast<size_t>(launched < kMaxVolleySize ? launched : kMaxVolleySize)] += 1;
    }
    static void OnCoinsEarned(int coins) { sGame.coins += coins; }
    static void OnToolTouched(Tool tool) { sGame.toolTouches[static_cast<size_t>(tool)] += 1; }
    static void OnContinue(bool paid) { (paid ? sGame.paidContinues : sGame.freeContinues) += 1; }
    static void Reset()
    {
        sGames = sShots = sCollected = sLost = 0, sLastGameOverFrame = 0;
        sWatching = sPlayOpen = false;
        sLastProgressFrame = sPlayStartFrame = sLongestIdle = sLongestPlay = 0;
        sGame = Game{};
    }

    static int64_t Games() { return sGames; }
    static int64_t Shots() { return sShots; }
    static int64_t Collected() { return sCollected; }
    static int64_t Lost() { return sLost; }
    static uint64_t LastGameOverFrame() { return sLastGameOverFrame; }
    static const Game& CurrentGame() { return sGame; }
    static uint64_t LongestIdleFrames()
    {
        return sWatching ? std::max(sLongestIdle, Time::FrameCount() - sLastProgressFrame) : 0;
    }
    static uint64_t LongestPlayFrames()
    {
        return sPlayOpen ? std::max(sLongestPlay, Time::FrameCount() - sPlayStartFrame) : sLongestPlay;
    }

private:
    static void NoteProgress()
    {
        const uint64_t now = Time::FrameCount();
        if (sWatching && now > sLastProgressFrame)
            sLongestIdle = std::max(sLongestIdle, now - sLastProgressFrame);
        sLastProgressFrame = now;
    }
    static void OpenPlay()
    {
        if (sPlayOpen)
            return; // a continue while the game is still in play (balls added) goes on with it
        sPlayOpen = true;
        sPlayStartFrame = Time::FrameCount();
    }
    static void ClosePlay()
    {
        if (!sPlayOpen)
            return;
        sPlayOpen = false;
        sLongestPlay = std::max(sLongestPlay, Time::FrameCount() - sPlayStartFrame);
    }

    static inline int64_t sGames = 0;
    static inline int64_t sShots = 0;
    static inline int64_t sCollected = 0;
    static inline int64_t sLost = 0;
    static inline uint64_t sLastGameOverFrame = 0;
    static inline bool sWatching = false;
    static inline bool sPlayOpen = false;
    static inline uint64_t sLastProgressFrame = 0;
    static inline uint64_t sPlayStartFrame = 0;
    static inline uint64_t sLongestIdle = 0;
    static inline uint64_t sLongestPlay = 0;
    static inline Game sGame{};
};

} // namespace bb
