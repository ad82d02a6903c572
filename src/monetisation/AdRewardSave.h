#pragma once

#include "data/SaveLoad.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// One reward board entry: a promoted app the player may install for coins. Stored, in a JSON
// array under "AdRewardSave", as {"appId":"com.x.y","state":1,"version":"1.0","title":"...",
// "desc":"...","url":"...","icon":"/data/dir/<md5>","reward":200}.
struct AdRewardSave {
    static constexpr int32_t APP_STATE_NOT_INTALL = 1;
    static constexpr int32_t APP_STATE_INSTALLED = 2;
    static constexpr int32_t APP_STATE_REWARED = 3;
    static constexpr const char* kVersion = "1.0";

    std::string appId;
    int32_t state = APP_STATE_NOT_INTALL;
    std::string version = kVersion;
    std::string title;
    std::string desc;
    // The catalogue's store link + "&utm_source=" + this game's package + "&utm_campaign=more".
    std::string url;
    // The local file of the app's icon, or "".
    std::string icon;
    // The catalogue's reward value; the coins paid are "download_reward".
    int32_t reward = 0;

    std::string ToJson() const;
    static bool ReadMembers(const nlohmann::json& object, AdRewardSave& record);

    static std::string ListToJson(const std::vector<AdRewardSave>& list);
    // The stored board. An entry that is not an object is dropped, a state outside 1 to 3
    // becomes 1 (not installed; the next check decides again), all logged and marked repaired.
    // The literal null gives none without an error; text that is not JSON or not an array gives
    // none with the reason.
    static SaveLoad<std::vector<AdRewardSave>> ListFromJson(std::string_view text);

    bool operator==(const AdRewardSave&) const = default;
};

} // namespace bb
