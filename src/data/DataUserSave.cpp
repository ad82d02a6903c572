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

void DataUserSave::ReadMembers(const nlohmann::json& object, DataUserSave& record)
{
    SaveJson::Read(object, "coins", record.coins, "DataUserSave");
    SaveJson::Read(object, "bestScore", record.bestScore, "DataUserSave");
}

} // namespace bb
