#include "data/DataTheme.h"

#include "data/GameSaveData.h"
#include "engine/Log.h"

#include <fmt/format.h>

namespace bb {

namespace {

bool IsState(int32_t state) { return state >= DataTheme::kLocked && state <= DataTheme::kSelected; }

} // namespace

DataTheme::DataTheme() { InitData(); }

void DataTheme::InitData()
{
    const std::vector<int32_t> defaults = {kSelected, kLocked, kLocked};
    dataThemes = defaults;
    GameSaveData* storage = GameSaveData::Instance();
    if (storage == nullptr)
        return;

    SaveLoad<std::vector<int32_t>> loaded = storage->Load<std::vector<int32_t>>(DataThemeName);
    if (loaded.value && loaded.value->empty()) {
        // Theme 0 is owned from the first run on, so an empty list is not one this game wrote.
        loaded.error = "the theme list is empty";
        loaded.value.reset();
    }
    if (loaded.value) {
        for (size_t i = 0; i < loaded.value->size(); ++i) {
            if (!IsState((*loaded.value)[i])) {
                loaded.error = fmt::format("theme {} has the state {}, not 0, 1 or 2", i, (*loaded.value)[i]);
                loaded.value.reset();
                break;
            }
        }
    }
    if (loaded.Failed()) {
        Log::Warn("DataTheme InitData exception = {}", Log::Quote(loaded.error));
        Log::Warn("DataTheme replacing the unreadable {} record: {}", DataThemeName,
                  Log::Quote(storage->GetData(DataThemeName)));
    }
    if (!loaded.value) {
        Save();
        return;
    }
    dataThemes = std::move(*loaded.value);
    // Every theme of the game needs a state for the theme screen to offer it.
    if (dataThemes.size() < static_cast<size_t>(kThemeCount)) {
        Log::Warn("DataTheme stored list has {} themes; the missing ones start locked", dataThemes.size());
        dataThemes.resize(static_cast<size_t>(kThemeCount), kLocked);
        Save();
    }
}

void DataTheme::SetDataTheme(int index, int32_t state)
{
    if (index < 0 || index >= static_cast<int>(dataThemes.size())) {
        Log::Warn("DataTheme SetDataTheme: no theme {} (there are {}); nothing changes", index, dataThemes.size());
        return;
    }
    if (!IsState(state)) {
        Log::Warn("DataTheme SetDataTheme: state {} is not 0, 1 or 2; nothing changes", state);
        return;
    }
    if (state == kSelected) {
        for (int32_t& entry : dataThemes) {
            if (entry == kSelected)
                entry = kOwned;
        }
    }
    dataThemes[static_cast<size_t>(index)] = state;
    Save();
}

int DataTheme::GetCurrentThemeId() const
{
    for (size_t i = 0; i < dataThemes.size(); ++i) {
        if (dataThemes[i] == kSelected)
            return static_cast<int>(i);
    }
    return 0;
}

void DataTheme::Save()
{
    if (GameSaveData* storage = GameSaveData::Instance())
        storage->Save(DataThemeName, dataThemes);
}

} // namespace bb
