/*
 * Converts the target ladder to and from JSON and brings loaded values back within the game's
 * rules. Reading starts from a copy of the defaults, lays the stored members over it by index with
 * ReadMembers and then checks the result with Repair. The outcome has three forms: a ladder,
 * possibly marked repaired; an error text; or neither, when the stored text is null. The caller
 * can then choose between using, rewriting and replacing the record.
 */
#include "data/DataGameTargetSave.h"

#include "data/SaveJson.h"
#include "engine/core/Log.h"

#include <fmt/format.h>

#include <algorithm>

namespace bb {

namespace {

constexpr const char* kRecord = "DataGameTargetSave";

nlohmann::ordered_json ToObject(const DataGameTargetSave& target)
{
    // An ordered_json keeps members in insertion order, so these lines fix the order in the stored
    // text.
    nlohmann::ordered_json json;
    json["targetDesc"] = target.targetDesc;
    json["currentAmount"] = target.currentAmount;
    json["targetAmount"] = target.targetAmount;
    json["finished"] = target.finished;
    return json;
}

} // namespace

std::string DataGameTargetSave::ToJson() const { return SaveJson::Dump(ToObject(*this)); }

bool DataGameTargetSave::ReadMembers(const nlohmann::json& object, DataGameTargetSave& record)
{
    bool repaired = SaveJson::Read(object, "targetDesc", record.targetDesc, kRecord);
    // The |= operator does not short-circuit, so the remaining members are read even after one
    // needed repair.
    repaired |= SaveJson::Read(object, "currentAmount", record.currentAmount, kRecord);
    repaired |= SaveJson::Read(object, "targetAmount", record.targetAmount, kRecord);
    repaired |= SaveJson::Read(object, "finished", record.finished, kRecord);
    return repaired;
}

// The order of the checks matters: targetAmount is settled first because the later ones compare
// against it, and negative progress is cleared before the finish is examined. A finished target
// stored as -5 of 100 goes to 0 and then to 100; an unfinished one stored as 120 of 100 goes to
// 99.
bool DataGameTargetSave::Repair(DataGameTargetSave& target, const DataGameTargetSave& builtIn, size_t index)
{
    bool repaired = false;
    if (target.targetAmount <= 0) {
        Log::Warn("DataGameTarget target {} needs {} events, which cannot be; using the built-in {}", index,
                  target.targetAmount, builtIn.targetAmount);
        target.targetAmount = builtIn.targetAmount;
        repaired = true;
    }
    if (target.currentAmount < 0) {
        Log::Warn("DataGameTarget target {} has counted {} events; starting it from 0", index, target.currentAmount);
        target.currentAmount = 0;
        repaired = true;
    }
    if (target.finished && target.currentAmount != target.targetAmount) {
        Log::Warn("DataGameTarget finished target {} has counted {} of {} events; it keeps its finish with {}", index,
                  target.currentAmount, target.targetAmount, target.targetAmount);
        target.currentAmount = target.targetAmount;
        repaired = true;
    }
    if (!target.finished && target.currentAmount >= target.targetAmount) {
        // Reaching the amount finishes a target at once, so an unfinished one is short of it;
        // the next event finishes it the usual way.
        Log::Warn("DataGameTarget unfinished target {} has counted {} of {} events; keeping {}", index,
                  target.currentAmount, target.targetAmount, target.targetAmount - 1);
        target.currentAmount = target.targetAmount - 1;
        repaired = true;
    }
    return repaired;
}

std::string DataGameTargetSave::ListToJson(const std::vector<DataGameTargetSave>& list)
{
    // Created as an array because a default json value is null, which ListFromJson would read as
    // no ladder instead of an empty one.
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
    if (parsed->empty()) {
        result.error = "the target list is empty";
        return result;
    }
    // The screens show exactly the built-in ladder: a list of another length keeps the finished
    // marks and progress of the targets it holds, in ladder order.
    if (parsed->size() != defaults.size()) {
        Log::Warn("DataGameTarget stored ladder holds {} targets, not {}; keeping the first {} and the built-in rest",
                  parsed->size(), defaults.size(), std::min(parsed->size(), defaults.size()));
        result.repaired = true;
    }
    // Starting from the defaults fixes the length: with ten defaults, 8 stored entries leave
    // indexes 8 and 9 built-in, and of 12 the last two are not visited.
    std::vector<DataGameTargetSave> list = defaults;
    for (size_t i = 0; i < list.size() && i < parsed->size(); ++i) {
        const nlohmann::json& entry = (*parsed)[i];
        if (!entry.is_object()) {
            Log::Warn("DataGameTarget target {} is stored as {} ({}), not an object; using the built-in target", i,
                      SaveJson::Preview(entry), entry.type_name());
            result.repaired = true;
            continue;
        }
        // Members come first, since Repair judges the values just read.
        result.repaired |= ReadMembers(entry, list[i]);
        result.repaired |= Repair(list[i], defaults[i], i);
    }
    result.value = std::move(list);
    return result;
}

} // namespace bb
