/*
 * Counts the occasions on which a rating prompt is allowed and answers true on every p-th one, p
 * coming from AdSdk. The count and the rated flag live in saveData, which the constructor loads
 * from GameSaveData and which IsShowRate and Rate write back after each change. Once Rate has run,
 * IsShowRate answers false and the count stands still.
 */
#include "monetisation/RateController.h"

#include "monetisation/AdSdk.h"
#include "data/GameSaveData.h"
#include "device/Activity.h"
#include "device/DeviceBridge.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

namespace bb {

std::string RateController::RateCtrlSaveDate::ToJson() const
{
    nlohmann::ordered_json j;
    j["askedRateTime"] = askedRateTime;
    j["isRated"] = isRated;
    return j.dump();
}

SaveLoad<RateController::RateCtrlSaveDate> RateController::RateCtrlSaveDate::FromJson(std::string_view text)
{
    SaveLoad<RateCtrlSaveDate> out;
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        out.error = "not a JSON object";
        return out;
    }
    // A key that is missing or of the wrong type keeps its default: {"isRated":true} loads as
    // rated with a count of 0.
    RateCtrlSaveDate record;
    if (auto it = j.find("askedRateTime"); it != j.end() && it->is_number_integer())
        record.askedRateTime = it->get<int32_t>();
    if (auto it = j.find("isRated"); it != j.end() && it->is_boolean())
        record.isRated = it->get<bool>();
    out.value = record;
    return out;
}

RateController::RateController()
{
    if (GameSaveData* store = GameSaveData::Instance()) {
        auto loaded = store->Load<RateCtrlSaveDate>(kSaveName);
        if (loaded.Failed())
            Log::Warn("RateController: stored record unreadable ({}); starting afresh", Log::Quote(loaded.error));
        if (loaded.value)
            saveData = *loaded.value;
    }
}

bool RateController::IsSelfAdActive()
{
    // The provider alone is not enough: the promotion must have something to show.
    const AdSdk* sdk = AdSdk::Existing();
    return sdk && sdk->IsShowSelfAd();
}

bool RateController::IsShowRate()
{
    if (!IsSelfAdActive() || saveData.isRated) {
        Log::Info("RateController not allow to rate or already rated!");
        return false;
    }
    saveData.askedRateTime += 1;
    Save();
    const int p = AdSdk::Existing() ? AdSdk::Existing()->GetRatePopTimes() : 0;
    // Testing p >= 1 first keeps a p of 0 away from the modulo. With p = 3 the counts 3 and 6 show
    // the prompt, 4 and 5 do not.
    const bool result = p >= 1 && saveData.askedRateTime % p == 0;
    Log::Info("RateController IsShowRate show = {}, saveData.askedRateTime = {}, rate_pop: {}", result,
              saveData.askedRateTime, p);
    return result;
}

// Any star value marks the player as rated, even when ShowRate finds no device to open the page
// on.
void RateController::Rate(int star)
{
    if (star >= 4)
        ShowRate();
    Log::Info("RateController Rate star = {}", star);
    saveData.isRated = true;
    Save();
}

void RateController::ShowRate()
{
    Activity* activity = DeviceBridge::GetActivity();
    if (!activity) {
        Log::Info("RateController: no device to open the store page on");
        return;
    }
    activity->OpenUrl("market://details?id=" + activity->PackageId());
}

void RateController::Save()
{
    if (GameSaveData* store = GameSaveData::Instance())
        store->Save(kSaveName, saveData);
}

} // namespace bb
