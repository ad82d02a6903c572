#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bb {

// One ball-count entry of the difficulty tables (DataGameStrategy::BallStrategy): how many balls
// a volley launches and how likely that is. The weight drifts at every difficulty step between
// its floor test and its ceiling (see DataGameStrategy::AdjustBallStrategy).
struct BallStrategy {
    int ballNum = 0;        // number of balls in a volley
    int weight = 0;         // current selection weight
    int maxWeight = 0;      // ceiling of weight
    int minWeight = 0;      // a weight that sinks below this starts again from maxWeight
    int increament = 0;     // change of weight at each difficulty step (may be negative)
    int relativeWeight = 0; // weight of this entry plus all entries before it in the sorted list

    // One "ball" entry of the online tables: five integers separated by "/", in the order
    // ballNum/weight/minWeight/maxWeight/increament (minimum before maximum). None, with the
    // reason in `error`, for a wrong field count, a field that is not a plain decimal integer
    // in the 32-bit range, a ball count outside 1..kMaxBallNum or a negative weight.
    static std::optional<BallStrategy> Parse(std::string_view entry, std::string& error);

    // A volley never asks for more balls than this; larger counts come only from a broken table.
    static constexpr int kMaxBallNum = 100;
};

} // namespace bb
