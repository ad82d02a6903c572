#pragma once

#include "common/ProcessSingleton.h"
#include "data/SaveLoad.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace bb {

// Holder of the sound and music switches. Single instance; a stored record is used as it is,
// a missing or unreadable one is replaced by the default (both on) and saved, and one with a
// switch of the wrong type keeps that switch's default and is saved repaired.
class DataSetting : public ProcessSingleton<DataSetting> {
public:
    static constexpr const char* SaveName = "DataSettingSave";

    // Stored as {"sound":true,"music":true}.
    struct DataSettingSave {
        bool sound = true; // sound effects on
        bool music = true; // background music on

        std::string ToJson() const;
        static SaveLoad<DataSettingSave> FromJson(std::string_view text);
        static bool ReadMembers(const nlohmann::json& object, DataSettingSave& record);
    };

    bool GetGameSound() const { return save.sound; }
    bool GetGameMusic() const { return save.music; }
    void SetGameSound(bool soun);
    void SetGameMusic(bool mus);
    void Save();

private:
    friend ProcessSingleton;
    DataSetting();
    void InitData();

    DataSettingSave save;
};

} // namespace bb
