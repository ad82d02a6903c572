/*
 * Turns reward entries into JSON text and back. Reading is lenient about single entries, which are
 * repaired or dropped and flagged, but strict about the whole: text that does not parse, or is not
 * an array, yields no list. The caller can therefore tell a damaged entry from an unusable save.
 */
#include "monetisation/AdRewardSave.h"

#include "data/SaveJson.h"
#include "engine/core/Log.h"

namespace bb {

namespace {

constexpr const char* kRecord = "AdRewardSave";

// The ordered JSON type keeps the members in the order they are assigned. The names must match
// those in ReadMembers, or a saved value is not found again.
nlohmann::ordered_json ToObject(const AdRewardSave& entry)
{
    nlohmann::ordered_json json;
    json["appId"] = entry.appId;
    json["state"] = entry.state;
    json["version"] = entry.version;
    json["title"] = entry.title;
    json["desc"] = entry.desc;
    json["url"] = entry.url;
    json["icon"] = entry.icon;
    json["reward"] = entry.reward;
    return json;
}

} // namespace

std::string AdRewardSave::ToJson() const { return SaveJson::Dump(ToObject(*this)); }

bool AdRewardSave::ReadMembers(const nlohmann::json& object, AdRewardSave& record)
{
    // The results are joined with |=, which does not short-circuit, so the remaining members are
    // still read after one needed repair.
    bool repaired = SaveJson::Read(object, "appId", record.appId, kRecord);
    repaired |= SaveJson::Read(object, "state", record.state, kRecord);
    repaired |= SaveJson::Read(object, "version", record.version, kRecord);
    repaired |= SaveJson::Read(object, "title", record.title, kRecord);
    repaired |= SaveJson::Read(object, "desc", record.desc, kRecord);
    repaired |= SaveJson::Read(object, "url", record.url, kRecord);
    repaired |= SaveJson::Read(object, "icon", record.icon, kRecord);
    repaired |= SaveJson::Read(object, "reward", record.reward, kRecord);
    // Runs after all members are read, so the log can name the app. A stored state of 7, for
    // example, becomes 1 and marks the record repaired.
    if (record.state < APP_STATE_NOT_INTALL || record.state > APP_STATE_REWARED) {
        Log::Warn("AdRewardBoard entry {} has the state {}, which cannot be; taken as not installed", record.appId,
                  record.state);
        record.state = APP_STATE_NOT_INTALL;
        repaired = true;
    }
    return repaired;
}

std::string AdRewardSave::ListToJson(const std::vector<AdRewardSave>& list)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const AdRewardSave& entry : list)
        array.push_back(ToObject(entry));
    return SaveJson::Dump(array);
}

SaveLoad<std::vector<AdRewardSave>> AdRewardSave::ListFromJson(std::string_view text)
{
    SaveLoad<std::vector<AdRewardSave>> result;
    if (text.empty())
        return result; // nothing stored yet
    std::optional<nlohmann::json> parsed = SaveJson::Parse(text, result.error);
    if (!parsed)
        return result;
    if (parsed->is_null())
        return result;
    if (!parsed->is_array()) {
        result.error = "AdRewardSave is not a list";
        return result;
    }
    std::vector<AdRewardSave> list;
    for (const nlohmann::json& item : *parsed) {
        if (!item.is_object()) {
            Log::Warn("AdRewardBoard a stored entry is not an object ({}); dropped", SaveJson::Preview(item));
            result.repaired = true;
            continue;
        }
        // Starts from the member defaults: state 1, version "1.0" and reward 0.
        AdRewardSave entry;
        result.repaired |= ReadMembers(item, entry);
        list.push_back(std::move(entry));
    }
    // An empty array still sets a value, an empty list, which the board treats as stored; empty
    // text and null leave the value unset.
    result.value = std::move(list);
    return result;
}

} // namespace bb
