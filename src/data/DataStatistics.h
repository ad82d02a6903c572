#pragma once

#include "common/ProcessSingleton.h"
#include "data/SaveLoad.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace bb {

// Holder of the play and win counters and the rated flag. Single instance; a missing or
// unreadable record is replaced by the default and saved (the unreadable case is logged with
// "InitData exception = "); a record with an impossible member is repaired and saved.
class DataStatistics : public ProcessSingleton<DataStatistics> {
public:
    static constexpr const char* keyData = "DataStatistics";

    // Stored as {"isRated":false,"playtimes":0,"wintimes":0}.
    struct DataStatisticsSave {
        bool isRated = false;  // the player has rated the game
        int32_t playtimes = 0; // games finished (each game over counts once)
        int32_t wintimes = 0;  // games won

        std::string ToJson() const;
        static SaveLoad<DataStatisticsSave> FromJson(std::string_view text);
        // The counters cannot be below zero; a stored one that is starts from zero.
        static bool ReadMembers(const nlohmann::json& object, DataStatisticsSave& record);
    };

    int32_t playTimes() const { return dataSave.playtimes; }
    int32_t winTimes() const { return dataSave.wintimes; }
    bool isRated() const { return dataSave.isRated; }
    bool IsFirstPlay() const { return dataSave.playtimes == 0; }
    // Exactly one win so far.
    bool IsFirstWin() const { return dataSave.wintimes == 1; }
    void SetRated();
    // Counts a game in playTimes. The game calls it when a game ends (its game over comes), so
    // the count is of finished games and "times" spaces the smart interstitial by game ends.
    void StartBattle();
    void WinBattle();
    void Save();

private:
    friend ProcessSingleton;
    DataStatistics();
    void InitData();

    DataStatisticsSave dataSave;
};

} // namespace bb
