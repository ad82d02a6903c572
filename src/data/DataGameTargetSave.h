#pragma once

#include "data/SaveLoad.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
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
    // True when a member of the wrong type kept its value (logged).
    static bool ReadMembers(const nlohmann::json& object, DataGameTargetSave& record);
    // Repairs what the game's rules rule out, with a warning each, and says whether it did: an
    // amount of 0 or less becomes `builtIn`'s, progress below 0 becomes 0, a finished target
    // has counted its whole amount, and one still counting is at least one short of it.
    static bool Repair(DataGameTargetSave& target, const DataGameTargetSave& builtIn, size_t index);

    // The ladder as stored under "dataGameTargetName": a JSON array of target objects.
    static std::string ListToJson(const std::vector<DataGameTargetSave>& list);
    // Reads a stored ladder. Absent members of an entry keep the value of `defaults` at the same
    // index (the built-in ladder), members of the wrong type keep it with a warning, and each
    // entry is repaired (Repair). A ladder of the wrong length keeps the entries it holds, in
    // order: missing ones are the built-in targets, extra ones are dropped; an entry that is not
    // an object is the built-in target. All of these are logged and mark the result repaired.
    // The literal null gives none without an error; text that is not JSON, not an array or an
    // empty array gives none with the reason.
    static SaveLoad<std::vector<DataGameTargetSave>> ListFromJson(std::string_view text,
                                                                  const std::vector<DataGameTargetSave>& defaults);

    bool operator==(const DataGameTargetSave&) const = default;
};

} // namespace bb
