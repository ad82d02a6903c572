/*
 * Turns one text entry of five integers separated by "/" into a BallStrategy. Parsing stops at the
 * first problem, describes it in error and returns nothing, so a caller never gets a partly filled
 * result.
 */
#include "data/BallStrategy.h"

#include "data/Strategy.h"

#include <fmt/format.h>

#include <array>

namespace bb {

std::optional<BallStrategy> BallStrategy::Parse(std::string_view entry, std::string& error)
{
    const std::vector<std::string_view> fields = Strategy::Split(entry, '/');
    if (fields.size() != 5) {
        error = fmt::format("{} fields instead of 5", fields.size());
        return std::nullopt;
    }
    std::array<int, 5> numbers{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::optional<int> n = Strategy::ReadInt(fields[i]);
        if (!n) {
            // Fields are counted from 1 in the message, and the quoted text is cut to 20
            // characters to keep the line short.
            error = fmt::format("field {} \"{:.20}\" is not an integer", i + 1, fields[i]);
            return std::nullopt;
        }
        numbers[i] = *n;
    }
    // The order of the fields is fixed: "3/10/5/20/1" gives ballNum 3, weight 10, minWeight 5,
    // maxWeight 20 and increament 1.
    BallStrategy ball;
    ball.ballNum = numbers[0];
    ball.weight = numbers[1];
    ball.minWeight = numbers[2];
    ball.maxWeight = numbers[3];
    ball.increament = numbers[4];
    if (ball.ballNum < 1 || ball.ballNum > kMaxBallNum) {
        error = fmt::format("ball count {} is outside 1..{}", ball.ballNum, kMaxBallNum);
        return std::nullopt;
    }
    // Negative weights would make the cumulative weights run backwards.
    if (ball.weight < 0 || ball.minWeight < 0 || ball.maxWeight < 0) {
        error = "a weight is negative";
        return std::nullopt;
    }
    return ball;
}

} // namespace bb
