#pragma once

#include "common/ProcessSingleton.h"
#include "data/SaveLoad.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// A saved record type: writes its compact JSON text and reads it back.
template<typename T>
concept SaveRecord = requires(const T& record, std::string_view text) {
    { record.ToJson() } -> std::same_as<std::string>;
    { T::FromJson(text) } -> std::same_as<SaveLoad<T>>;
};

// The only code that touches the preference store: every record of the game is JSON text under
// one key. Save writes and flushes at once (no batching: a coin picked up costs one small
// transaction). Load gives the stored value, none for a missing or empty key (0 for an
// integer), and the reader's description when the text is not the requested type.
// The store used is PreferenceStore::Shared(). Single instance, no state of its own.
class GameSaveData : public ProcessSingleton<GameSaveData> {
public:
    template<SaveRecord T>
    void Save(std::string_view key, const T& value)
    {
        SaveText(key, value.ToJson());
    }
    void Save(std::string_view key, int32_t value);
    void Save(std::string_view key, const std::string& value);
    void Save(std::string_view key, const std::vector<int32_t>& value);

    template<typename T>
    SaveLoad<T> Load(std::string_view key) const
    {
        const std::string text = GetData(key);
        if constexpr (std::same_as<T, int32_t>) {
            return DecodeInt(text);
        } else if constexpr (std::same_as<T, std::string>) {
            return DecodeString(text);
        } else if constexpr (std::same_as<T, std::vector<int32_t>>) {
            return DecodeIntList(text);
        } else {
            static_assert(SaveRecord<T>, "Load needs a saved record type");
            if (text.empty())
                return {};
            return T::FromJson(text);
        }
    }

    // The raw stored text, "" when missing.
    std::string GetData(std::string_view key) const;
    bool Exist(std::string_view key) const;

    // Stores JSON text that is already serialised and flushes (at the end of the open
    // transaction, when there is one).
    void SaveText(std::string_view key, std::string_view json);

    // Every save made while one is alive goes into a single store transaction, committed when
    // the outermost one ends: a payment and the mark that says it was paid (coins and a
    // collected reward entry, coins and the rated flag) are stored together or not at all, so a
    // kill between the two saves can neither pay twice nor lose the coins. Main thread only;
    // they nest.
    class Transaction {
    public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
    };

    static SaveLoad<int32_t> DecodeInt(std::string_view text);
    static SaveLoad<std::string> DecodeString(std::string_view text);
    static SaveLoad<std::vector<int32_t>> DecodeIntList(std::string_view text);

private:
    friend ProcessSingleton;
    GameSaveData() = default;
    static int sTransactionDepth;
};

} // namespace bb
