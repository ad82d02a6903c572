#pragma once

#include "data/SaveLoad.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bb {

// The JSON rules of saved records, shared by every record's reader and writer (include it from
// .cpp files only). Records are written compact with their members in declaration order; they
// are read in any order, absent or null members keep the record's default, unknown members are
// ignored, and a member of the wrong type keeps its default with a warning instead of costing
// the player the rest of the record. An integer past the 32-bit range is clamped to the end it
// passed (2^40 coins are the most coins there can be, not none).
class SaveJson {
public:
    // Compact text; bytes that are not UTF-8 in strings are written as U+FFFD.
    static std::string Dump(const nlohmann::ordered_json& value);

    // The parsed text, or nullopt with the parser's description in `error`.
    static std::optional<nlohmann::json> Parse(std::string_view text, std::string& error);

    // The object a record is read from: nullopt without an error for the literal null, with an
    // error for text that is not JSON or not an object.
    static std::optional<nlohmann::json> ParseObject(std::string_view text, std::string_view record,
                                                     std::string& error);

    // Each returns true when the member was there but could not be taken as stored (the field
    // kept its value, or an integer was clamped); the warning is logged.
    static bool Read(const nlohmann::json& object, const char* name, int32_t& field, std::string_view record);
    static bool Read(const nlohmann::json& object, const char* name, bool& field, std::string_view record);
    static bool Read(const nlohmann::json& object, const char* name, std::string& field, std::string_view record);

    // Raises a field below `least` to `least` with a warning; true when it did.
    static bool AtLeast(int32_t& field, int32_t least, const char* name, std::string_view record);

    // A stored value as it may appear in a log line: short, whatever was stored.
    static std::string Preview(const nlohmann::json& value);

    // A plain 32-bit integer value, for integer keys.
    static std::optional<int32_t> ToInt32(const nlohmann::json& value);

    // Reads a record type that has `static bool ReadMembers(const nlohmann::json&, T&)`, which
    // says whether it repaired a member.
    template<typename T>
    static SaveLoad<T> ReadRecord(std::string_view text, std::string_view record)
    {
        SaveLoad<T> result;
        std::optional<nlohmann::json> object = ParseObject(text, record, result.error);
        if (!object)
            return result;
        T value;
        result.repaired = T::ReadMembers(*object, value);
        result.value = std::move(value);
        return result;
    }
};

} // namespace bb
