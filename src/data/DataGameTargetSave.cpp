#include "data/DataGameTargetSave.h"

#include "data/SaveJson.h"

#include <fmt/format.h>

namespace bb {

namespace {

constexpr const char* kRecord = "DataGameTargetSave";

nlohmann::ordered_json ToObject(const DataGameTargetSave& target)
{
    nlohmann::ordered_json json;
    json["targetDesc"] = target.targetDesc;
    json["currentAmount"] = target.currentAmount;
    json["targetAmount"] = target.targetAmount;
    json["finished"] = target.finished;
    return json;
}

} // namespace

std::string DataGameTargetSave::ToJson() const { return SaveJson::Dump(ToObject(*this)); }

void DataGameTargetSave::ReadMembers(const nlohmann::json& object, DataGameTargetSave& record)
{
    SaveJson::Read(object, "targetDesc", record.targetDesc, kRecord);
    SaveJson::Read(object, "currentAmount", record.currentAmount, kRecord);
    SaveJson::Read(object, "targetAmount", record.targetAmount, kRecord);
    SaveJson::Read(object, "finished", record.finished, kRecord);
}

std::string DataGameTargetSave::ListToJson(const std::vector<DataGameTargetSave>& list)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const DataGameTargetSave& target : list)
        array.push_back(ToObject(target));
    return SaveJson::Dump(array);
}

SaveLoad<std::vector<DataGameTargetSave>> DataGameTargetSave::ListFromJson(
    std::string_view text, const std::vector<DataGameTargetSave>& defaults)
{
    SaveLoad<std::vector<DataGameTargetSave>> result;
    std::optional<nlohmann::json> parsed = SaveJson::Parse(text, result.error);
    if (!parsed || parsed->is_null())
        return result;
    if (!parsed->is_array()) {
        result.error = fmt::format("the target list is stored as a JSON {}, not an array", parsed->type_name());
        return result;
    }
    // The screens show exactly the built-in ladder; a list of another length is not ours.
    if (parsed->size() != defaults.size()) {
        result.error = fmt::format("the target list holds {} targets, not {}", parsed->size(), defaults.size());
        return result;
    }
    std::vector<DataGameTargetSave> list = defaults;
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& entry = (*parsed)[i];
        if (!entry.is_object()) {
            result.error = fmt::format("target {} is stored as a JSON {}, not an object", i, entry.type_name());
            return result;
        }
        ReadMembers(entry, list[i]);
    }
    result.value = std::move(list);
    return result;
}

} // namespace bb
