#pragma once

#include "data/BallStrategy.h"
#include "data/ShootStrategy.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bb {

// A short queue of pre-drawn volleys: MAX_PRELOAD ball counts (smallest first) and as many
// (angle in degrees, launch speed) pairs (the heaviest launch entry first). The launcher pops
// one of each per volley and asks DataGameStrategy for a new queue when this one is empty.
// Once drawn it is independent of the tables: later difficulty steps do not change it.
class Strategy {
public:
    static constexpr int MAX_PRELOAD = 5;

    Strategy() = default;
    // Draws MAX_PRELOAD volleys from the tables as they are now: both lists sorted by weight
    // ascending with their relativeWeight set, the totals being the sums of their weights.
    // When either list is empty nothing is drawn (logged) and the queue starts empty.
    Strategy(const std::vector<BallStrategy>& ballStrategy, int totalBallWeight,
             const std::vector<ShootStrategy>& shootStrategy, int totalShootWeight);

    bool IsEmpty() const { return ballsNum.empty(); }
    // Removes and returns the first ball count; 0 (logged) when the queue is empty.
    int PopOneBall();
    // Removes and returns the first (angle, speed); (0, 0) (logged) when the queue is empty.
    std::pair<float, float> PopOneShoot();
    // The text "Strategy: ".
    std::string ToString() const;

    // The entry a random number r in [0, total) selects in a sorted list: the first entry whose
    // relativeWeight is greater than r, else the last one (all weights 0, or list and total
    // disagree). The list must not be empty.
    template<typename Entry>
    static std::size_t Select(const std::vector<Entry>& sorted, int r)
    {
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (sorted[i].relativeWeight > r)
                return i;
        }
        return sorted.size() - 1;
    }

    // The number fields of the strategy parameters are read strictly: the whole field in plain
    // decimal ("-5", "2.3"; "." as the decimal point), no blanks, no sign "+", no letters. An
    // integer must fit in 32 bits and a decimal must be finite; anything else is none.
    static std::optional<int> ReadInt(std::string_view field);
    static std::optional<float> ReadFloat(std::string_view field);
    // The text split at `separator`; "" gives one empty piece, as "a,,b" gives an empty middle.
    static std::vector<std::string_view> Split(std::string_view text, char separator);

    std::deque<int> ballsNum;                          // balls per volley
    std::deque<std::pair<float, float>> shootVelocity; // (angle, speed) per volley

private:
    void FillBalls(const std::vector<BallStrategy>& ballStrategy, int totalBallWeight);
    void FillShoot(const std::vector<ShootStrategy>& shootStrategy, int totalShootWeight);
};

} // namespace bb
