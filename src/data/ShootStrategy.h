#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bb {

// One launch-angle entry of the difficulty tables (DataGameStrategy::ShootStrategy): the angle,
// how likely it is, and the speed bands. A speed is drawn from the centre band
// [minCenterVel, maxCenterVel] with centerWeight percent chance, otherwise from the lower band
// [minVel, minCenterVel] or the upper band [maxCenterVel, maxVel] with even odds. The weight
// never changes; centerWeight shrinks at each difficulty step down to its floor.
struct ShootStrategy {
    float angle = 0;               // launch angle in degrees (read from an integer)
    int weight = 0;                // selection weight (does not change)
    float minVel = 0;              // lowest launch speed
    float minCenterVel = 0;        // lower bound of the centre band
    float maxCenterVel = 0;        // upper bound of the centre band
    float maxVel = 0;              // highest launch speed
    int centerWeight = 0;          // chance in percent that the speed comes from the centre band
    int minCenterWeight = 0;       // floor of centerWeight
    int centerWeightInceament = 0; // change of centerWeight at each difficulty step
    int relativeWeight = 0;        // cumulative weight in the sorted list

    // One "shoot" entry of the online tables: nine numbers separated by "/":
    // angle/weight (integers), minVel/minCenterVel/maxCenterVel/maxVel (decimals with "."),
    // centerWeight/minCenterWeight/centerWeightInceament (integers). None, with the reason in
    // `error`, for a wrong field count, a field that is not a plain number (letters, blanks,
    // an integer outside 32 bits, a decimal that is not finite or larger than kMaxVel in size)
    // or a negative weight.
    static std::optional<ShootStrategy> Parse(std::string_view entry, std::string& error);

    // Launch speeds are a few world units a second; anything past this is a broken table.
    static constexpr float kMaxVel = 1000.0f;
};

} // namespace bb
