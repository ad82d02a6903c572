/*
 * Keeps a table of reminders in memory, keyed by index, and mirrors it to a JSON file. The
 * constructor loads what an earlier run left; after that StartAlarm and CleanAlarm change the map
 * and Save rewrites the whole file from it. Times are held as Unix seconds, and the readable dates
 * in the file are derived from them: Load reads scheduledUnix and seconds and passes over
 * scheduled, due and dueUnix. When no path can be found, Load and Save return early and the list
 * lives in memory alone.
 */
#include "device/DesktopReminderPlugin.h"

#include "device/StaleTemporaries.h"

#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace bb {

namespace {

// Fields are zero-padded to a fixed width, so 1714642212 becomes "2024-05-02T09:30:12Z".
std::string IsoUtc(int64_t unixSeconds)
{
    const DateTime t = Clock::FromUnixUtc(unixSeconds);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// A reminder text as the file keeps it: at most kMaxTextBytes (a text is shown, not stored).
std::string Clip(const std::string& text)
{
    // The limit counts bytes, not characters, so a cut can fall inside a multi-byte UTF-8
    // character; Save allows for that when it writes.
    if (text.size() <= DesktopReminderPlugin::kMaxTextBytes)
        return text;
    Log::Warn("DesktopReminderPlugin a reminder text of {} bytes is cut to {}", text.size(),
              DesktopReminderPlugin::kMaxTextBytes);
    return text.substr(0, DesktopReminderPlugin::kMaxTextBytes);
}

// A larger file is set aside by Load without being parsed.
constexpr size_t kMaxFileBytes = 1 << 20;

} // namespace

DesktopReminderPlugin::DesktopReminderPlugin(std::string path) : mPath(std::move(path)) { Load(); }

// The default path is looked up on first use and then kept. An empty answer is not remembered, so
// the next call asks again.
const std::string& DesktopReminderPlugin::Path()
{
    if (mPath.empty())
        mPath = Files::DataPath(kFileName);
    return mPath;
}

void DesktopReminderPlugin::Load()
{
    const std::string& path = Path();
    if (path.empty())
        return;
    StaleTemporaries::RemoveBeside(path);
    // The second test lets a link through even if FileExists finds nothing behind it, so that it
    // is set aside below instead of being left under the name.
    if (!Files::FileExists(path) && !Files::IsLink(path))
        return;
    // A link under the name is never followed: it is set aside like an unreadable file.
    FileReadResult read = Files::ReadAll(path, Files::Links::Refuse);
    std::string why;
    if (!read.ok)
        why = read.message;
    else if (read.data.size() > kMaxFileBytes)
        why = fmt::format("{} bytes", read.data.size());
    nlohmann::json doc;
    if (why.empty()) {
        // With exceptions turned off, broken JSON gives a discarded value, which is no object and
        // so ends in the same branch as a document of the wrong shape. Testing is_object first
        // keeps the lookups by key off other types.
        doc = nlohmann::json::parse(read.data, nullptr, false);
        if (!doc.is_object() || !doc.contains("reminders") || !doc["reminders"].is_array())
            why = "not a reminder list";
    }
    if (why.empty()) {
        for (const auto& entry : doc["reminders"]) {
            // The index is the map's key, so an entry without an integer one is skipped and
            // disappears from the file at the next save. Other missing or mistyped fields become
            // empty text or 0.
            if (!entry.is_object() || !entry.contains("index") || !entry["index"].is_number_integer())
                continue;
            const auto text = [&](const char* name) {
                const auto it = entry.find(name);
                return it != entry.end() && it->is_string() ? Clip(it->get<std::string>()) : std::string();
            };
            const auto number = [&](const char* name) {
                const auto it = entry.find(name);
                return it != entry.end() && it->is_number_integer() ? it->get<int64_t>() : int64_t{0};
            };
            Reminder r;
            // Clamping in 64 bits comes before the narrowing cast: an index of 3000000000 becomes
            // 2147483647 instead of wrapping to a negative number.
            r.index = static_cast<int>(std::clamp<int64_t>(number("index"), INT32_MIN, INT32_MAX));
            r.ticker = text("ticker");
            r.title = text("title");
            r.content = text("content");
            r.seconds = static_cast<int>(std::clamp<int64_t>(number("seconds"), 0, INT32_MAX));
            r.scheduledUnix = number("scheduledUnix");
            // While there is room, a later entry with the same index replaces the earlier one.
            // Once 64 are held, the remaining entries are passed over.
            if (mReminders.size() < kMaxReminders)
                mReminders[r.index] = std::move(r);
        }
        return;
    }
    // Keep the unreadable file for a look, and start a fresh list.
    const std::string aside = path + ".bad";
    Log::Warn("DesktopReminderPlugin {} is unreadable ({}); kept as {} and started afresh", path, why, aside);
    if (FileResult moved = Files::Rename(path, aside); !moved)
        Log::Warn("DesktopReminderPlugin {}", moved.message);
}

void DesktopReminderPlugin::StartAlarm(int index, const std::string& ticker, const std::string& title,
                                       const std::string& content, int seconds)
{
    // The limit applies to new indices only: with 64 reminders held, scheduling one of those again
    // still works, because the map does not grow.
    if (!mReminders.contains(index) && mReminders.size() >= kMaxReminders) {
        Log::Warn("DesktopReminderPlugin already holds {} reminders; reminder {} is not scheduled", kMaxReminders,
                  index);
        return;
    }
    // The subscript creates the entry or finds the old one. Each field is then assigned, so
    // nothing of a replaced reminder remains.
    Reminder& r = mReminders[index];
    r.index = index;
    r.ticker = Clip(ticker);
    r.title = Clip(title);
    r.content = Clip(content);
    r.seconds = seconds;
    r.scheduledUnix = Clock::UnixSeconds();
    Log::Info("DesktopReminderPlugin reminder {} in {} s (due {}): {}", index, seconds,
              IsoUtc(r.scheduledUnix + seconds), r.content);
    Save();
}

void DesktopReminderPlugin::CleanAlarm(int index)
{
    // An unknown index changes nothing, so the file is not rewritten.
    if (mReminders.erase(index) == 0)
        return;
    Log::Info("DesktopReminderPlugin reminder {} cancelled", index);
    Save();
}

void DesktopReminderPlugin::Save()
{
    const std::string& path = Path();
    if (path.empty())
        return;
    // The ordered variant writes keys in the order they are added here; plain nlohmann::json would
    // sort them by name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [index, r] : mReminders) {
        nlohmann::ordered_json entry;
        entry["index"] = r.index;
        entry["ticker"] = r.ticker;
        entry["title"] = r.title;
        entry["content"] = r.content;
        entry["seconds"] = r.seconds;
        entry["scheduled"] = IsoUtc(r.scheduledUnix);
        entry["scheduledUnix"] = r.scheduledUnix;
        entry["due"] = IsoUtc(r.scheduledUnix + r.seconds);
        // The sum is made in 64 bits because scheduledUnix is int64_t: 1714555812 + 86400 =
        // 1714642212.
        entry["dueUnix"] = r.scheduledUnix + r.seconds;
        list.push_back(std::move(entry));
    }
    nlohmann::ordered_json doc;
    doc["reminders"] = std::move(list);
    // The replace handler turns invalid UTF-8, such as a character split by Clip, into a
    // replacement character. The default handler would throw instead.
    const std::string text = doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // A folder that cannot be written fails every save of the run: said once, and once more
    // when saving works again.
    if (FileResult written = Files::WriteAtomic(path, text); !written) {
        if (!mSaveFailing)
            Log::Warn("DesktopReminderPlugin reminders not saved: {}", written.message);
        mSaveFailing = true;
    } else if (mSaveFailing) {
        mSaveFailing = false;
        Log::Info("DesktopReminderPlugin reminders saved to {} again", path);
    }
}

} // namespace bb
