#include "data/DataUser.h"

#include "data/GameSaveData.h"
#include "engine/core/Log.h"

#include <limits>

namespace bb {

namespace {

// Coins never wrap around and never go below zero: a sum past the 32-bit range stops at its
// end, and a payment larger than the purse (callers check the price first) leaves it empty.
int32_t SaturatingAdd(int32_t a, int64_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) {
        Log::Warn("DataUser coins {} + {} passes the largest amount; keeping the largest", a, b);
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < 0) {
        Log::Warn("DataUser coins {} + {} would go below zero; keeping 0", a, b);
        return 0;
    }
    return static_cast<int32_t>(sum);
}

} // namespace

DataUser::DataUser() { Init(); }

void DataUser::Init()
{
    GameSaveData* storage = GameSaveData::Instance();
    if (storage == nullptr)
        return;
    SaveLoad<DataUserSave> loaded = storage->Load<DataUserSave>(DataUserSaveName);
    if (loaded.Failed()) {
        Log::Warn("DataUser InitData exception = {}", Log::Quote(loaded.error));
        Log::Warn("DataUser replacing the unreadable {} record: {}", DataUserSaveName,
                  Log::Quote(storage->GetData(DataUserSaveName)));
    }
    dataUserSave = loaded.value.value_or(DataUserSave{});
    Save();
}

void DataUser::AddCoin() { AddCoins(1); }

void DataUser::AddCoins(int32_t num)
{
    dataUserSave.coins = SaturatingAdd(dataUserSave.coins, num);
    Save();
}

void DataUser::ReduceCoins(int32_t num)
{
    dataUserSave.coins = SaturatingAdd(dataUserSave.coins, -static_cast<int64_t>(num));
    Save();
}

void DataUser::SetBestScore(int32_t score)
{
    if (score > dataUserSave.bestScore)
        dataUserSave.bestScore = score;
    Save();
}

void DataUser::Save()
{
    if (GameSaveData* storage = GameSaveData::Instance())
        storage->Save(DataUserSaveName, dataUserSave);
}

} // namespace bb
