/*
 * Keeps the theme states in memory and stores the complete list after each accepted change. At
 * construction InitData passes the raw stored text to ReadList, which repairs single entries, then
 * fills up a short list and saves once if either step altered anything. GameSaveData::Load would
 * not do here, since its list decoder gives up the whole list at the first bad entry.
 */
#include "data/DataTheme.h"

#include "data/GameSaveData.h"
#include "data/SaveJson.h"
#include "engine/core/Log.h"

#include <fmt/format.h>

namespace bb {

namespace {

bool IsState(int32_t state) { return state >= DataTheme::kLocked && state <= DataTheme::kSelected; }

} // namespace

DataTheme::DataTheme() { InitData(); }

void DataTheme::InitData()
{
    const std::vector<int32_t> defaults = {kSelected, kLocked, kLocked};
    // Assigned before the storage lookup, so the list has its entries even when the function
    // returns early without storage.
    dataThemes = defaults;
    GameSaveData* storage = GameSaveData::Instance();
    if (storage == nullptr)
        return;

    SaveLoad<std::vector<int32_t>> loaded = ReadList(storage->GetData(DataThemeName));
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
        // A stored [1,2] becomes [1,2,0]. Only shorter lists are resized; a longer one keeps its
        // extra entries, so the size can exceed kThemeCount.
        dataThemes.resize(static_cast<size_t>(kThemeCount), kLocked);
        loaded.repaired = true;
    }
    if (loaded.repaired)
        Save();
}

SaveLoad<std::vector<int32_t>> DataTheme::ReadList(const std::string& stored)
{
    SaveLoad<std::vector<int32_t>> result;
    // Empty text and a JSON null both return neither value nor error, which InitData treats as a
    // first run: defaults are saved without a warning.
    if (stored.empty())
        return result;
    std::optional<nlohmann::json> parsed = SaveJson::Parse(stored, result.error);
    if (!parsed || parsed->is_null())
        return result;
    if (!parsed->is_array()) {
        result.error = fmt::format("stored {} is not a list of theme states", parsed->type_name());
        return result;
    }
    // Theme 0 is owned from the first run on, so an empty list is not one this game wrote.
    if (parsed->empty()) {
        result.error = "the theme list is empty";
        return result;
    }

    // A bad entry costs only that theme: every theme the player bought stays bought. One line
    // reports however many there are.
    std::vector<int32_t> list;
    list.reserve(parsed->size());
    size_t bad = 0;
    for (const nlohmann::json& entry : *parsed) {
        const std::optional<int32_t> state = SaveJson::ToInt32(entry);
        if (state && IsState(*state)) {
            list.push_back(*state);
            continue;
        }
        // Only the first bad entry is logged in detail. list.size() is its theme id, because each
        // entry pushes exactly one state and this one is not pushed yet.
        if (bad++ == 0)
            Log::Warn("DataTheme theme {} has the state {}, not 0, 1 or 2; it is locked", list.size(),
                      SaveJson::Preview(entry));
        list.push_back(kLocked);
    }
    if (bad > 1)
        Log::Warn("DataTheme {} themes in all had an impossible state and are locked", bad);
    // Counts every selected entry while the post-increment lets only the first one through:
    // [2,0,2] becomes [2,0,1] with a count of 2.
    size_t selected = 0;
    for (int32_t& state : list) {
        if (state == kSelected && selected++ > 0)
            state = kOwned;
    }
    if (selected > 1)
        Log::Warn("DataTheme {} themes are selected; the first stays selected, the others owned", selected);
    result.repaired = bad > 0 || selected > 1;
    // Entry 0 exists because an empty list has already returned. [0,2,0] becomes [1,2,0]; [0,0,0]
    // first becomes [1,0,0] and then, with nothing selected, [2,0,0] in the step below.
    if (list[0] == kLocked) {
        Log::Warn("DataTheme the first theme is stored locked; it is owned from the first run on");
        list[0] = kOwned;
        result.repaired = true;
    }
    // A repaired list always has a selected theme; the first is the one the balls use anyway.
    if (result.repaired && selected == 0)
        list[0] = kSelected;
    result.value = std::move(list);
    return result;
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
    // The old selection has to be cleared before the new state is written, or the new one would be
    // demoted too. Selecting theme 1 in [2,1,0] gives [1,2,0]. Giving the selected theme state 0
    // or 1 leaves none selected, and GetCurrentThemeId then falls back to 0.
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
