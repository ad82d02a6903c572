#pragma once

#include "data/SaveLoad.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace bb {

// The player record, stored under "DataUserSave": {"coins":0,"bestScore":0}.
struct DataUserSave {
    int32_t coins = 0;     // the player's coins, the one currency of the game
    int32_t bestScore = 0; // highest score reached in one game

    std::string ToJson() const;
    static SaveLoad<DataUserSave> FromJson(std::string_view text);
    // Neither number can be below zero; a stored one that is starts from zero.
    static bool ReadMembers(const nlohmann::json& object, DataUserSave& record);
};

} // namespace bb
