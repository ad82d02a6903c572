#pragma once

#include "app/SimulateOptions.h"

#include <cstdint>
#include <map>
#include <string>

namespace bb {

// One game of a simulation, played in a worker process of its own: a fresh data folder, a fresh
// engine with the emulated phone (whose online-configuration agent serves the table under test),
// the launcher's first scene and the autoplay bot, from the home screen through StartGame to the
// game's end (given up at game over, or the challenge-finished pop-up confirmed). Nothing else
// runs in the process, so the game's outcome depends only on its spec.
//
// The table reaches the game through the agent's real background fetch. So that the very first
// game plays it, the frame loop is held (in wall time, no frame passes) from the frame the fetch
// starts until the agent has taken the fetched set; the game's start then checks that the agent
// serves exactly the table's parameters, and a game that would start without them fails.
//
// The worker talks to the simulator over one pipe, a line per message:
//   "B <frame>"     a heartbeat, every kBeatFrames frames (the simulator's hang watch)
//   "R <json>"      the game's record (figures, or the reason it could not be played)
class SimulateGame {
public:
    static constexpr uint64_t kBeatFrames = 300;
    // A game that has not started by then (the bot never reached the play control) fails.
    static constexpr uint64_t kStartLimitFrames = 60 * 180;
    // Test hooks act this far into the game.
    static constexpr uint64_t kFaultFrame = 600;

    struct Spec {
        int64_t index = 0;
        uint64_t seed = 0;
        double skill = 0.5;
        int table = 0;                  // 0: the table under test, 1: the compared one
        std::string tableFile;          // "" for the built-in tables
        std::string testAds;            // the test ad networks' settings, or ""
        std::map<std::string, std::string> params; // what the agent must serve at StartGame
        int openingSet = 0;
        int coins = 0;
        SimulateOptions::Continue continuePolicy = SimulateOptions::Continue::Coins;
        double maxGameMinutes = 60;
        std::string dataDir;            // fresh and empty
        bool crash = false, hang = false;
        // The worker's frames are neither drawn nor heard, so it skips the work that only shows
        // (Engine::SetUnseen) unless this is set; a game plays the same either way.
        bool seen = false;
        bool detailedLog = false; // information lines too (the bot's presses), not only warnings
    };

    // Plays the game, writes its record to `channel` and ends the worker process: exit code 0
    // after a played game, 3 after a record of why it could not be played. Runs in the worker
    // process only (it installs the device bridge, sets the process-wide data folder and seeds
    // the game's random numbers). The engine is not torn down: the data folder is thrown away.
    [[noreturn]] static void Play(const Spec& spec, int channel);

    // The saved records of a player who has finished the ladder up to `openingSet`, with that
    // set chosen for the next game, and has `coins` coins, written to the preference store of
    // the current data folder.
    static bool PresetRecords(int openingSet, int coins, std::string& why);
};

} // namespace bb
