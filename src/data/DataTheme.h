#pragma once

#include "common/ProcessSingleton.h"
#include "data/SaveLoad.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bb {

// The state of every ball theme, index = theme id: 0 locked, 1 owned, 2 owned and selected (at
// most one). Stored under "DataThemeName" as a JSON array of integers; a fresh install owns and
// selects theme 0: [2,0,0]. A stored list is used unchanged, except: one that is not a
// non-empty JSON list is logged ("InitData exception = ") and replaced by the default; an
// impossible one is repaired entry by entry and saved, keeping every bought theme (ReadList);
// and one shorter than kThemeCount is completed with locked entries (logged, saved), so every
// theme of the game has a state.
// Single instance, main thread only.
class DataTheme : public ProcessSingleton<DataTheme> {
public:
    static constexpr const char* DataThemeName = "DataThemeName";
    static constexpr int kThemeCount = 3;
    static constexpr int32_t kLocked = 0;
    static constexpr int32_t kOwned = 1;
    static constexpr int32_t kSelected = 2;

    const std::vector<int32_t>& GetDataThemes() const { return dataThemes; }
    // Selecting (state 2) first turns every selected theme into owned; then entry `index`
    // becomes `state` and the list is saved. An index outside the list or a state other than
    // 0, 1 or 2 is logged and changes nothing.
    void SetDataTheme(int index, int32_t state);
    // The first selected theme; 0 when none is.
    int GetCurrentThemeId() const;
    void Save();

    // Reads a stored list: an entry that is not 0, 1 or 2 becomes locked, a second selected
    // theme becomes owned, the first theme is never locked, and a repaired list without a
    // selected theme selects the first. Each repair is logged and marks the result repaired.
    static SaveLoad<std::vector<int32_t>> ReadList(const std::string& stored);

private:
    friend ProcessSingleton;
    DataTheme();
    void InitData();

    std::vector<int32_t> dataThemes;
};

} // namespace bb
