/*
 * Turns fault descriptions into Fault values and looks them up by request path. Text goes through
 * ParseSpec and JSON through ParseFault, and both hand their numbers to SetField, so one set of
 * names and ranges holds for either form. Replace and AddSpec parse before they take the mutex, so
 * a bad entry leaves the map as it was. Peek and Take share Match to pick the entry, and only Take
 * changes its remaining count.
 */
#include "FaultTable.h"

#include <charconv>
#include <utility>
#include <vector>

namespace bb::devserver {

namespace {

// Both directions of the name lookup scan this table. A mode without a row here would print as
// "none" and could not be parsed.
constexpr std::pair<FaultMode, const char*> kModes[] = {
    {FaultMode::None, "none"},       {FaultMode::Status, "status"},
    {FaultMode::Stall, "stall"},     {FaultMode::Reset, "reset"},
    {FaultMode::Garbage, "garbage"}, {FaultMode::Endless, "endless"},
    {FaultMode::RedirectLoop, "redirect_loop"}, {FaultMode::Drip, "drip"},
    {FaultMode::WrongType, "wrong_type"},       {FaultMode::Empty, "empty"},
    {FaultMode::NotModified, "not_modified"},
};

// Longest waits a fault may ask for: a test table must never keep a server busy for hours.
constexpr int kMaxWaitMs = 10 * 60 * 1000;

// Accepts only a whole decimal number: "5x", "+5", " 5" and "" all fail, because from_chars must
// stop exactly at the end of the text. On failure `out` keeps its old value.
bool ParseInt(std::string_view text, int low, int high, int& out)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Empty pieces are kept, so "a,,b" gives three parts and "" gives one empty part; ParseSpec
// therefore always has a first part to read as the mode. The views point into `text`, which must
// outlive them.
std::vector<std::string_view> Split(std::string_view text, char by)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(by, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// One numeric setting of a fault, by its name in either form.
bool SetField(Fault& fault, std::string_view key, int value, std::string& error)
{
    auto inRange = [&](int low, int high) {
        if (value >= low && value <= high)
            return true;
        error = std::string(key) + " must be from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    };
    if (key == "status") {
        if (!inRange(100, 599))
            return false;
        fault.status = value;
    } else if (key == "delay_ms" || key == "delay") {
        // The limit is 600000 ms, so "delay:700000" passes ParseInt in ParseSpec and is refused
        // here with the range in the message.
        if (!inRange(0, kMaxWaitMs))
            return false;
        fault.delayMs = value;
    } else if (key == "times") {
        // -1 means no limit. 0 is accepted too and leaves an entry that matches but yields no
        // fault.
        if (!inRange(-1, 1000000))
            return false;
        fault.times = value;
    } else if (key == "chunk_bytes" || key == "chunk") {
        if (!inRange(1, 1 << 20))
            return false;
        fault.chunkBytes = value;
    } else if (key == "interval_ms" || key == "interval") {
        if (!inRange(0, kMaxWaitMs))
            return false;
        fault.intervalMs = value;
    } else if (key == "stall_ms") {
        if (!inRange(0, kMaxWaitMs))
            return false;
        fault.stallMs = value;
    } else {
        error = "unknown fault setting '" + std::string(key) + "'";
        return false;
    }
    return true;
}

bool ValidPathKey(std::string_view path) { return !path.empty() && path.front() == '/'; }

} // namespace

const char* ToString(FaultMode mode)
{
    for (const auto& [m, name] : kModes)
        if (m == mode)
            return name;
    return "none";
}

std::optional<FaultMode> ParseFaultMode(std::string_view name)
{
    for (const auto& [m, n] : kModes)
        if (name == n)
            return m;
    return std::nullopt;
}

// The keys are ones ParseFault accepts, so a dumped table can be sent back through Replace.
nlohmann::json Fault::ToJson() const
{
    return {{"mode", ToString(mode)}, {"status", status},         {"delay_ms", delayMs}, {"times", times},
            {"chunk_bytes", chunkBytes}, {"interval_ms", intervalMs}, {"stall_ms", stallMs}};
}

std::optional<Fault> FaultTable::ParseSpec(std::string_view spec, std::string& error)
{
    Fault fault;
    const std::vector<std::string_view> parts = Split(spec, ',');
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const size_t colon = part.find(':');
        const std::string_view key = part.substr(0, colon);
        // Without a colon `key` is the whole part and `arg` is empty; the checks on `colon` below
        // tell "status" from "status:".
        const std::string_view arg = colon == std::string_view::npos ? std::string_view() : part.substr(colon + 1);
        if (i == 0) {
            // The mode, with its one argument.
            if (key == "delay") {
                // "delay" is not a mode name in kModes. It stands for a normal answer that comes
                // late, so "delay:5000" gives mode None with delayMs 5000.
                fault.mode = FaultMode::None;
            } else if (const auto mode = ParseFaultMode(key)) {
                fault.mode = *mode;
            } else {
                error = "unknown fault mode '" + std::string(key) + "'";
                return std::nullopt;
            }
            // A bare mode keeps the defaults of Fault, so "status" alone answers 500.
            if (colon == std::string_view::npos)
                continue;
            // Maps the mode's argument to the setting it fills: "drip:100" sets intervalMs to 100.
            // Other modes have no such setting, so "reset:5" is an error.
            const char* field = key == "status" ? "status"
                                : key == "delay" ? "delay_ms"
                                : key == "drip"  ? "interval_ms"
                                : key == "stall" ? "stall_ms"
                                                 : nullptr;
            int value = 0;
            if (field == nullptr || !ParseInt(arg, -1000000, 1000000, value)) {
                error = "'" + std::string(part) + "' takes no such argument";
                return std::nullopt;
            }
            if (!SetField(fault, field, value, error))
                return std::nullopt;
            continue;
        }
        int value = 0;
        // A trailing comma ends up here as an empty part and is rejected.
        if (colon == std::string_view::npos || !ParseInt(arg, -1000000, 1000000, value)) {
            error = "'" + std::string(part) + "' is not KEY:NUMBER";
            return std::nullopt;
        }
        if (!SetField(fault, key, value, error))
            return std::nullopt;
    }
    return fault;
}

std::optional<Fault> FaultTable::ParseFault(const nlohmann::json& value, std::string& error)
{
    if (value.is_string())
        return ParseSpec(value.get<std::string>(), error);
    if (!value.is_object()) {
        error = "a fault is an object or a text";
        return std::nullopt;
    }
    Fault fault;
    for (const auto& [key, field] : value.items()) {
        if (key == "mode") {
            // A mode that is not a string takes the same error path as an unknown name.
            const auto mode = field.is_string() ? ParseFaultMode(field.get<std::string>()) : std::nullopt;
            if (!mode) {
                error = "unknown fault mode " + field.dump();
                return std::nullopt;
            }
            fault.mode = *mode;
            continue;
        }
        // Rejects 1.5, true and "5" alike; numbers in quotes are not converted.
        if (!field.is_number_integer()) {
            error = key + " must be an integer";
            return std::nullopt;
        }
        // Read as 64 bits so that the bounds are checked before the value is narrowed to int.
        const auto number = field.get<int64_t>();
        if (number < -1000000 || number > 1000000 || !SetField(fault, key, static_cast<int>(number), error)) {
            if (error.empty())
                error = key + " is out of range";
            return std::nullopt;
        }
    }
    return fault;
}

bool FaultTable::Replace(const nlohmann::json& table, std::string& error)
{
    if (!table.is_object()) {
        error = "the fault table is a JSON object of path -> fault";
        return false;
    }
    // Built aside and moved in only once every entry has parsed. Requests keep seeing the old
    // table until then, and the new one starts with fresh counts.
    std::map<std::string, Fault> parsed;
    for (const auto& [path, value] : table.items()) {
        if (!ValidPathKey(path)) {
            error = "fault path '" + path + "' does not start with /";
            return false;
        }
        auto fault = ParseFault(value, error);
        if (!fault) {
            error = path + ": " + error;
            return false;
        }
        parsed[path] = *fault;
    }
    std::lock_guard lock(mMutex);
    mFaults = std::move(parsed);
    return true;
}

bool FaultTable::AddSpec(std::string_view pathAndSpec, std::string& error)
{
    // The first "=" ends the path, so a path containing "=" can't be given in this form.
    const size_t eq = pathAndSpec.find('=');
    if (eq == std::string_view::npos || !ValidPathKey(pathAndSpec.substr(0, eq))) {
        error = "'" + std::string(pathAndSpec) + "' is not PATH=MODE[:ARG][,KEY:VALUE...]";
        return false;
    }
    auto fault = ParseSpec(pathAndSpec.substr(eq + 1), error);
    if (!fault)
        return false;
    std::lock_guard lock(mMutex);
    // An existing entry for the same path is overwritten, its remaining count included.
    mFaults[std::string(pathAndSpec.substr(0, eq))] = *fault;
    return true;
}

void FaultTable::Clear()
{
    std::lock_guard lock(mMutex);
    mFaults.clear();
}

// The caller must hold mMutex, and the returned pointer refers to a key inside mFaults, so it is
// good only until the lock is released or the entry goes.
const std::string* FaultTable::Match(const std::string& path) const
{
    if (const auto exact = mFaults.find(path); exact != mFaults.end())
        return &exact->first;
    const std::string* best = nullptr;
    for (const auto& [key, fault] : mFaults) {
        // back() needs a non-empty key, which ValidPathKey ensures on both ways into the map.
        if (key.back() != '*')
            continue;
        const std::string_view prefix(key.data(), key.size() - 1);
        if (path.starts_with(prefix) && (best == nullptr || key.size() > best->size()))
            best = &key;
    }
    return best;
}

std::optional<Fault> FaultTable::Peek(const std::string& path) const
{
    std::lock_guard lock(mMutex);
    const std::string* key = Match(path);
    if (key == nullptr)
        return std::nullopt;
    const Fault& fault = mFaults.at(*key);
    // A used-up entry still wins the match: the path then gets no fault rather than falling back
    // to a shorter prefix.
    if (fault.times == 0)
        return std::nullopt;
    return fault;
}

std::optional<Fault> FaultTable::Take(const std::string& path)
{
    std::lock_guard lock(mMutex);
    const std::string* key = Match(path);
    if (key == nullptr)
        return std::nullopt;
    Fault& fault = mFaults.at(*key);
    if (fault.times == 0)
        return std::nullopt;
    // With times 2 the first two calls return the fault and the third finds 0. -1 is never counted
    // down.
    if (fault.times > 0)
        --fault.times;
    // Copied after the decrement, so `times` in the result is the number of uses left.
    Fault used = fault;
    return used;
}

// Shows the counts as they stand now, not as they were configured.
nlohmann::json FaultTable::ToJson() const
{
    std::lock_guard lock(mMutex);
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [path, fault] : mFaults)
        out[path] = fault.ToJson();
    return out;
}

} // namespace bb::devserver
