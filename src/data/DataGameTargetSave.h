#pragma once

#include "data/SaveLoad.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bb {

// One challenge target and its progress; also its stored JSON object, members in this order:
// {"targetDesc":"Bounce  any  ball","currentAmount":0,"targetAmount":100,"finished":false}.
struct DataGameTargetSave {
    std::string targetDesc; // the text shown for the target
    int currentAmount = 0;  // events counted so far
    int targetAmount = 0;   // events needed
    bool finished = false;  // the amount was reached

    DataGameTargetSave() = default;
    DataGameTargetSave(std::string desc, int amount) : targetDesc(std::move(desc)), targetAmount(amount) {}

    std::string ToJson() const;
    static void ReadMembers(const nlohmann::json& object, DataGameTargetSave& record);

    // The ladder as stored under "dataGameTargetName": a JSON array of target objects.
    static std::string ListToJson(const std::vector<DataGameTargetSave>& list);
    // Reads a stored ladder. Absent members of an entry keep the value of `defaults` at the same
    // index (the built-in ladder), members of the wrong type keep it with a warning; the
    // literal null gives none without an error. Text that is not JSON, not an array, an entry
    // that is not an object, or a count other than defaults.size() gives none with the reason.
    static SaveLoad<std::vector<DataGameTargetSave>> ListFromJson(std::string_view text,
                                                                  const std::vector<DataGameTargetSave>& defaults);

    bool operator==(const DataGameTargetSave&) const = default;
};

} // namespace bb
