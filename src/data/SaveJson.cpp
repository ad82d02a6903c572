/*
 * Reads saved records leniently and writes them compactly. ReadRecord parses the text through
 * ParseObject, then the record's ReadMembers calls a Read overload for each field, which either
 * takes the stored value or leaves the default already in the field. Parser exceptions stop in
 * Parse and travel on as error text, while member problems become warnings and a true return that
 * marks the record as repaired.
 */
#include "data/SaveJson.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

#include <limits>

namespace bb {

namespace {

const char* TypeName(const nlohmann::json& value) { return value.type_name(); }

// On success `member` points into `object` without a copy, so it must not outlive it. Absent and
// null members both give false, and the Read overloads then report no repair.
bool Usable(const nlohmann::json& object, const char* name, const nlohmann::json*& member)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return false;
    member = &*it;
    return true;
}

} // namespace

std::string SaveJson::Preview(const nlohmann::json& value)
{
    // The replace handler matters here as well: with the default one, dump throws on bytes that
    // are not UTF-8, and logging a warning would raise an exception.
    return Log::Quote(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 60);
}

std::string SaveJson::Dump(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<nlohmann::json> SaveJson::Parse(std::string_view text, std::string& error)
{
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // This text is what makes SaveLoad::Failed() true for malformed input.
        error = e.what();
        return std::nullopt;
    }
}

std::optional<nlohmann::json> SaveJson::ParseObject(std::string_view text, std::string_view record, std::string& error)
{
    std::optional<nlohmann::json> parsed = Parse(text, error);
    if (!parsed || parsed->is_null())
        return std::nullopt;
    if (!parsed->is_object()) {
        error = fmt::format("{} is stored as a JSON {}, not an object", record, TypeName(*parsed));
        return std::nullopt;
    }
    return parsed;
}

std::optional<int32_t> SaveJson::ToInt32(const nlohmann::json& value)
{
    // Must come before the signed test, because is_number_integer() is true for unsigned values
    // too. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return static_cast<int32_t>(n);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<int64_t>();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(n);
    }
    // Floating-point values end here even when they are whole, so 3.0 is not accepted as 3.
    return std::nullopt;
}

bool SaveJson::Read(const nlohmann::json& object, const char* name, int32_t& field, std::string_view record)
{
    const nlohmann::json* member = nullptr;
    if (!Usable(object, name, member))
        return false;
    if (std::optional<int32_t> n = ToInt32(*member)) {
        field = *n;
        return false;
    }
    // ToInt32 has refused the value, so an integer here is out of range: 3000000000 becomes
    // 2147483647 and -3000000000 becomes -2147483648. Integers beyond 64 bits are parsed as
    // floating point and keep the default below instead.
    if (member->is_number_integer()) {
        // An integer, just too large either way: its own end of the range is the nearest value.
        const bool below = !member->is_number_unsigned() && member->get<int64_t>() < 0;
        field = below ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        Log::Warn("GameSaveData {}.{} is {}, past the 32-bit range; clamped to {}", record, name, Preview(*member), field);
        return true;
    }
    Log::Warn("GameSaveData {}.{} is {} ({}), not a 32-bit integer; keeping {}", record, name, Preview(*member),
              TypeName(*member), field);
    // Returning true although the field is unchanged lets the holder write the default over the
    // bad member.
    return true;
}

bool SaveJson::AtLeast(int32_t& field, int32_t least, const char* name, std::string_view record)
{
    // A value equal to the limit passes, so a stored 0 with a least of 0 is no repair.
    if (field >= least)
        return false;
    Log::Warn("GameSaveData {}.{} is {}, which cannot be; using {}", record, name, field, least);
    field = least;
    return true;
}

bool SaveJson::Read(const nlohmann::json& object, const char* name, bool& field, std::string_view record)
{
    const nlohmann::json* member = nullptr;
    if (!Usable(object, name, member))
        return false;
    // Only the JSON literals true and false count; 0, 1 or "true" keep the field's value and are
    // reported as a repair.
    if (member->is_boolean()) {
        field = member->get<bool>();
        return false;
    }
    Log::Warn("GameSaveData {}.{} is {} ({}), not true or false; keeping {}", record, name, Preview(*member),
              TypeName(*member), field);
    return true;
}

bool SaveJson::Read(const nlohmann::json& object, const char* name, std::string& field, std::string_view record)
{
    const nlohmann::json* member = nullptr;
    if (!Usable(object, name, member))
        return false;
    if (member->is_string()) {
        field = member->get<std::string>();
        return false;
    }
    Log::Warn("GameSaveData {}.{} is {} ({}), not a string; keeping \"{}\"", record, name, Preview(*member),
              TypeName(*member), field);
    return true;
}

} // namespace bb
