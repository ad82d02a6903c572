/*
 * Turns one slash-separated entry of nine fields into a ShootStrategy. It is all or nothing: the
 * first field that does not fit sets the error and ends the parse, and the result is filled in
 * only after all nine were read.
 */
#include "data/ShootStrategy.h"

#include "data/Strategy.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace bb {

std::optional<ShootStrategy> ShootStrategy::Parse(std::string_view entry, std::string& error)
{
    const std::vector<std::string_view> fields = Strategy::Split(entry, '/');
    if (fields.size() != 9) {
        error = fmt::format("{} fields instead of 9", fields.size());
        return std::nullopt;
    }
    // Fields 0, 1 and 6 to 8 are integers, 2 to 5 decimals.
    constexpr std::array<bool, 9> kDecimal = {false, false, true, true, true, true, false, false, false};
    // Both arrays use the field's own index, and the slot in the other array stays zero. A change
    // to kDecimal therefore needs the matching change in the assignments below.
    std::array<int, 9> ints{};
    std::array<float, 9> decimals{};
    for (size_t i = 0; i < fields.size(); ++i) {
        if (kDecimal[i]) {
            const std::optional<float> v = Strategy::ReadFloat(fields[i]);
            if (!v || std::fabs(*v) > kMaxVel) {
                // The message counts fields from one, so index 2 is reported as field 3, and
                // quotes at most 20 characters.
                error = fmt::format("field {} \"{:.20}\" is not a speed", i + 1, fields[i]);
                return std::nullopt;
            }
            decimals[i] = *v;
        } else {
            const std::optional<int> n = Strategy::ReadInt(fields[i]);
            if (!n) {
                error = fmt::format("field {} \"{:.20}\" is not an integer", i + 1, fields[i]);
                return std::nullopt;
            }
            ints[i] = *n;
        }
    }
    ShootStrategy shoot;
    shoot.angle = static_cast<float>(ints[0]);
    shoot.weight = ints[1];
    shoot.minVel = decimals[2];
    shoot.minCenterVel = decimals[3];
    shoot.maxCenterVel = decimals[4];
    shoot.maxVel = decimals[5];
    shoot.centerWeight = ints[6];
    shoot.minCenterWeight = ints[7];
    shoot.centerWeightInceament = ints[8];
    // Zero is accepted; only a weight below it rejects the entry.
    if (shoot.weight < 0) {
        error = "the weight is negative";
        return std::nullopt;
    }
    return shoot;
}

} // namespace bb
