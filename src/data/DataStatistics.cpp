/*
 * Loads the record when the holder is constructed, then changes it in memory and writes it back
 * whole after each change. Loading goes through GameSaveData::Load, which hands stored text to
 * FromJson; SaveJson::ReadRecord then calls ReadMembers back to fill the fields. When there is no
 * GameSaveData instance, the counters still change in memory but nothing is loaded or stored.
 */
#include "data/DataStatistics.h"

#include "data/GameSaveData.h"
#include "data/SaveJson.h"
#include "engine/core/Log.h"

#include <limits>

namespace bb {

namespace {

// Stops at 2147483647: one step further would be signed overflow, which is undefined behaviour in
// C++.
void Increment(int32_t& counter)
{
    if (counter < std::numeric_limits<int32_t>::max())
        ++counter;
}

} // namespace

std::string DataStatistics::DataStatisticsSave::ToJson() const
{
    nlohmann::ordered_json json;
    json["isRated"] = isRated;
    json["playtimes"] = playtimes;
    json["wintimes"] = wintimes;
    return SaveJson::Dump(json);
}

SaveLoad<DataStatistics::DataStatisticsSave> DataStatistics::DataStatisticsSave::FromJson(std::string_view text)
{
    return SaveJson::ReadRecord<DataStatisticsSave>(text, "DataStatisticsSave");
}

bool DataStatistics::DataStatisticsSave::ReadMembers(const nlohmann::json& object, DataStatisticsSave& record)
{
    bool repaired = SaveJson::Read(object, "isRated", record.isRated, "DataStatisticsSave");
    // `|=` does not short-circuit, so the later members are still read after an earlier one was
    // repaired.
    repaired |= SaveJson::Read(object, "playtimes", record.playtimes, "DataStatisticsSave");
    repaired |= SaveJson::Read(object, "wintimes", record.wintimes, "DataStatisticsSave");
    repaired |= SaveJson::AtLeast(record.playtimes, 0, "playtimes", "DataStatisticsSave");
    repaired |= SaveJson::AtLeast(record.wintimes, 0, "wintimes", "DataStatisticsSave");
    return repaired;
}

DataStatistics::DataStatistics() { InitData(); }

void DataStatistics::InitData()
{
    GameSaveData* storage = GameSaveData::Instance();
    if (storage == nullptr)
        return;
    SaveLoad<DataStatisticsSave> loaded = storage->Load<DataStatisticsSave>(keyData);
    // The raw text is logged here because the Save at the end overwrites it. A missing record has
    // neither error nor value, so it takes the default without a warning.
    if (loaded.Failed()) {
        Log::Warn("DataStatistics InitData exception = {}", Log::Quote(loaded.error));
        Log::Warn("DataStatistics replacing the unreadable {} record: {}", keyData,
                  Log::Quote(storage->GetData(keyData)));
    }
    if (loaded.value) {
        dataSave = *loaded.value;
        if (loaded.repaired)
            Save();
        return;
    }
    dataSave = DataStatisticsSave{};
    Save();
}

void DataStatistics::SetRated()
{
    dataSave.isRated = true;
    Save();
}

void DataStatistics::StartBattle()
{
    Increment(dataSave.playtimes);
    Save();
}

void DataStatistics::WinBattle()
{
    Increment(dataSave.wintimes);
    Save();
}

void DataStatistics::Save()
{
    if (GameSaveData* storage = GameSaveData::Instance())
        storage->Save(keyData, dataSave);
}

} // namespace bb
