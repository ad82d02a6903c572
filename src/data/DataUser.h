#pragma once

#include "common/ProcessSingleton.h"
#include "data/DataUserSave.h"

#include <cstdint>

namespace bb {

// Holder of the player record (coins and best score). Single instance; creating it loads the
// record, and every change is written back at once. Readers take the numbers from
// GetDataUser() each time instead of keeping copies.
class DataUser : public ProcessSingleton<DataUser> {
public:
    static constexpr const char* DataUserSaveName = "DataUserSave";

    const DataUserSave& GetDataUser() const { return dataUserSave; }

    void AddCoin();
    void AddCoins(int32_t num);
    // Callers compare the price with the coins first; should one not, the coins stop at zero
    // (with a warning) rather than go negative, which no stored record may hold.
    void ReduceCoins(int32_t num);
    // Keeps the higher score; the record is written either way.
    void SetBestScore(int32_t score);
    void Save();

private:
    friend ProcessSingleton;
    DataUser();
    // Loads "DataUserSave" (a default record when none is usable) and saves it in every case.
    void Init();

    DataUserSave dataUserSave;
};

} // namespace bb
