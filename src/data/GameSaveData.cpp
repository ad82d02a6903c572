/*
 * Turns values into JSON text for the shared preference store and stored text back into values.
 * The Save overloads end in SaveText, which sets the key and flushes at once unless a Transaction
 * is open, in which case the outermost Transaction's destructor flushes. On the way back, Load
 * passes the raw text from GetData to a Decode function, which leaves the value unset and fills
 * the error when the text does not fit.
 */
#include "data/GameSaveData.h"

#include "data/SaveJson.h"
#include "engine/platform/PreferenceStore.h"

#include <fmt/format.h>

namespace bb {

// Number of Transaction objects alive; a plain int without a lock.
int GameSaveData::sTransactionDepth = 0;

void GameSaveData::SaveText(std::string_view key, std::string_view json)
{
    PreferenceStore& store = PreferenceStore::Shared();
    store.Set(key, json);
    if (sTransactionDepth > 0)
        return; // committed with the rest of the transaction
    // A failure is logged by the store and the change stays pending for the next flush.
    (void)store.Flush();
}

GameSaveData::Transaction::Transaction() { ++sTransactionDepth; }

GameSaveData::Transaction::~Transaction()
{
    // With two nested, the inner end takes the count from 2 to 1 and returns; the outer one
    // reaches 0 and flushes.
    if (--sTransactionDepth > 0)
        return;
    PreferenceStore& store = PreferenceStore::Shared();
    if (store.HasPendingChanges())
        (void)store.Flush();
}

void GameSaveData::Save(std::string_view key, int32_t value) { SaveText(key, std::to_string(value)); }

void GameSaveData::Save(std::string_view key, const std::string& value)
{
    // Dumped as a JSON string, so abc is stored as five characters, quotes included; bare text
    // would not parse in DecodeString.
    SaveText(key, SaveJson::Dump(nlohmann::ordered_json(value)));
}

void GameSaveData::Save(std::string_view key, const std::vector<int32_t>& value)
{
    SaveText(key, SaveJson::Dump(nlohmann::ordered_json(value)));
}

std::string GameSaveData::GetData(std::string_view key) const { return PreferenceStore::Shared().Get(key); }

bool GameSaveData::Exist(std::string_view key) const { return PreferenceStore::Shared().Has(key); }

SaveLoad<int32_t> GameSaveData::DecodeInt(std::string_view text)
{
    SaveLoad<int32_t> result;
    if (text.empty()) {
        // Unlike the other two decoders, empty text yields a value here, so a caller cannot tell a
        // missing number from a stored 0.
        result.value = 0;
        return result;
    }
    std::optional<nlohmann::json> parsed = SaveJson::Parse(text, result.error);
    if (!parsed)
        return result;
    if (std::optional<int32_t> n = SaveJson::ToInt32(*parsed))
        result.value = *n;
    else
        result.error = fmt::format("stored {} is not a 32-bit integer", parsed->type_name());
    return result;
}

SaveLoad<std::string> GameSaveData::DecodeString(std::string_view text)
{
    SaveLoad<std::string> result;
    if (text.empty())
        return result;
    std::optional<nlohmann::json> parsed = SaveJson::Parse(text, result.error);
    if (!parsed || parsed->is_null())
        return result;
    if (parsed->is_string())
        result.value = parsed->get<std::string>();
    else
        result.error = fmt::format("stored {} is not a string", parsed->type_name());
    return result;
}

SaveLoad<std::vector<int32_t>> GameSaveData::DecodeIntList(std::string_view text)
{
    SaveLoad<std::vector<int32_t>> result;
    if (text.empty())
        return result;
    std::optional<nlohmann::json> parsed = SaveJson::Parse(text, result.error);
    if (!parsed || parsed->is_null())
        return result;
    if (!parsed->is_array()) {
        result.error = fmt::format("stored {} is not a list of integers", parsed->type_name());
        return result;
    }
    // Filled aside so that one bad entry rejects the whole list: for [4,7,"x"] the size is 2 at
    // the failure, which is also the zero-based index reported.
    std::vector<int32_t> list;
    list.reserve(parsed->size());
    for (const nlohmann::json& entry : *parsed) {
        std::optional<int32_t> n = SaveJson::ToInt32(entry);
        if (!n) {
            result.error = fmt::format("list entry {} is not a 32-bit integer", list.size());
            return result;
        }
        list.push_back(*n);
    }
    result.value = std::move(list);
    return result;
}

} // namespace bb
