#pragma once

#include <optional>
#include <string>

namespace bb {

// What reading one saved record gave: the value (none when nothing usable was stored) and,
// when the stored text could not be read as the record, the reader's description of why.
template<typename T>
struct SaveLoad {
    std::optional<T> value;
    std::string error;
    // Some member was impossible (of the wrong type, past its range, against the game's rules)
    // and was repaired with a warning; the holder writes the repaired record back.
    bool repaired = false;

    bool Failed() const { return !error.empty(); }
};

} // namespace bb
