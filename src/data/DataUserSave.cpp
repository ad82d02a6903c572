/*
 * Converts the player record to JSON text and back under the shared SaveJson rules; GameSaveData
 * calls ToJson when saving and FromJson when loading.
 */
#include "data/DataUserSave.h"

#include "data/SaveJson.h"

namespace bb {

std::string DataUserSave::ToJson() const
{
    nlohmann::ordered_json json;
    json["coins"] = coins;
    json["bestScore"] = bestScore;
    return SaveJson::Dump(json);
}

SaveLoad<DataUserSave> DataUserSave::FromJson(std::string_view text)
{
    return SaveJson::ReadRecord<DataUserSave>(text, "DataUserSave");
}

bool DataUserSave::ReadMembers(const nlohmann::json& object, DataUserSave& record)
{
    bool repaired = SaveJson::Read(object, "coins", record.coins, "DataUserSave");
    repaired |= SaveJson::Read(object, "bestScore", record.bestScore, "DataUserSave");
    // The floor is applied after reading, so it also catches clamped values: -3000000000 is first
    // clamped to -2147483648 and then raised to 0.
    repaired |= SaveJson::AtLeast(record.coins, 0, "coins", "DataUserSave");
    repaired |= SaveJson::AtLeast(record.bestScore, 0, "bestScore", "DataUserSave");
    return repaired;
}

} // namespace bb
