/*
 * Keeps the sound and music switches in memory and mirrors them to storage. Construction loads the
 * record or falls back to the defaults, and a setter changes its switch and then writes the whole
 * record at once, so both switches are saved together. Without a GameSaveData the switches still
 * work, but nothing is saved.
 */
#include "data/DataSetting.h"

#include "data/GameSaveData.h"
#include "data/SaveJson.h"
#include "engine/core/Log.h"

namespace bb {

std::string DataSetting::DataSettingSave::ToJson() const
{
    nlohmann::ordered_json json;
    json["sound"] = sound;
    json["music"] = music;
    return SaveJson::Dump(json);
}

SaveLoad<DataSetting::DataSettingSave> DataSetting::DataSettingSave::FromJson(std::string_view text)
{
    return SaveJson::ReadRecord<DataSettingSave>(text, "DataSettingSave");
}

bool DataSetting::DataSettingSave::ReadMembers(const nlohmann::json& object, DataSettingSave& record)
{
    bool repaired = SaveJson::Read(object, "sound", record.sound, "DataSettingSave");
    repaired |= SaveJson::Read(object, "music", record.music, "DataSettingSave");
    return repaired;
}

DataSetting::DataSetting() { InitData(); }

void DataSetting::InitData()
{
    GameSaveData* storage = GameSaveData::Instance();
    if (storage == nullptr)
        return;
    SaveLoad<DataSettingSave> loaded = storage->Load<DataSettingSave>(SaveName);
    // The stored text is logged before Save() overwrites it with the defaults.
    if (loaded.Failed()) {
        Log::Warn("DataSetting InitData exception = {}", Log::Quote(loaded.error));
        Log::Warn("DataSetting replacing the unreadable {} record: {}", SaveName,
                  Log::Quote(storage->GetData(SaveName)));
    }
    if (loaded.value) {
        save = *loaded.value;
        // A record that loaded without repair is not written back.
        if (loaded.repaired)
            Save();
        return;
    }
    save = DataSettingSave{};
    Save();
}

void DataSetting::SetGameSound(bool soun)
{
    save.sound = soun;
    Save();
}

void DataSetting::SetGameMusic(bool mus)
{
    save.music = mus;
    Save();
}

void DataSetting::Save()
{
    if (GameSaveData* storage = GameSaveData::Instance())
        storage->Save(SaveName, save);
}

} // namespace bb
