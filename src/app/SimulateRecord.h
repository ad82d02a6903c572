#pragma once

#include "gameplay/GameRunStats.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bb {

// One game of a simulation as the reports keep it: which game it was (number, table, seed,
// skill) and its figures, or why it has none (the worker crashed, hung or could not play it).
// Also one line of games.jsonl, the form in which shards are merged.
struct SimulateRecord {
    static constexpr int kVolleySizes = GameRunStats::kMaxVolleySize;

    int64_t index = 0;
    int table = 0; // 0: A, the table under test; 1: B, the compared one
    uint64_t seed = 0;
    double skill = 0;
    bool ok = false;
    std::string failure; // when not ok
    uint64_t frame = 0;  // when not ok: the worker's last frame heard of

    bool truncated = false;
    double timeSeconds = 0;
    int64_t score = 0, shots = 0, collected = 0, lost = 0;
    double collectionRate = 0;
    std::array<int64_t, kVolleySizes> volleys{}; // [k - 1]: volleys of k balls
    int64_t coins = 0;
    int64_t rankUpTouches = 0, doubleBallTouches = 0, coinTouches = 0;
    int64_t paidContinues = 0, freeContinues = 0;
    int targetIndex = -1, targetGoal = 0;
    int64_t targetProgress = 0;
    bool targetFinished = false;

    nlohmann::ordered_json ToJson() const;
    // nullopt, with the reason, when the JSON is not such a record.
    static std::optional<SimulateRecord> FromJson(const nlohmann::json& j, std::string& why);

    // The figures the reports give percentiles of, in report order.
    struct Figure {
        const char* key;
        const char* label;
        double (*value)(const SimulateRecord&);
        bool integer; // printed without decimals
    };
    static const std::vector<Figure>& Figures();
    int64_t Volleys() const;
};

} // namespace bb
