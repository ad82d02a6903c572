#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

enum class LogLevel { Info, Warn, Error };

// The game's debug log. Lines are plain text that start with the class or role that writes
// them ("AdSdk ...", "Prefs: ..."); the three levels are the only ones. Each line carries the
// local date and time with its offset from UTC ("[2027-01-05T03:12:45.123+01:00] [info] ...").
// Output goes to stderr through spdlog, to the run's log file when one is open, and to every
// live LogCapture. Addresses in a line lose their secrets first (Redact::Addresses).
class Log {
public:
    template<typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args)
    {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template<typename... Args>
    static void Warn(fmt::format_string<Args...> format, Args&&... args)
    {
        Write(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
    }
    template<typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args)
    {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    // Writes one line. A line is text: control bytes and bytes that are not UTF-8 are written as
    // escapes, so nothing quoted can break a line or forge the next one, and a line longer than
    // kMaxLine is cut (with its length noted).
    static void Write(LogLevel level, std::string_view line);

    // Outside input (a stored record, a script line, an online value, a server's answer) as a log
    // line quotes it: at most `limit` bytes, with line breaks, other control bytes, backslashes and
    // bytes that are not UTF-8 written as escapes ("\n", "\x1b", "\\", "\xff"); when it had to
    // be cut, its length follows ("...(10000012 bytes)"). Every place that logs such input quotes
    // it through here.
    static std::string Quote(std::string_view text, size_t limit = kQuoteLimit);
    static constexpr size_t kQuoteLimit = 200;
    static constexpr size_t kMaxLine = 4096;

    // From now on every line also goes to `path` (created, or appended to), whatever the print
    // level; past `capBytes` the file moves to "<name>.1<ext>" and starts again, so a run keeps
    // at most twice the cap. False, with the reason in `why`, when the file cannot be opened.
    static bool OpenFile(const std::string& path, size_t capBytes, std::string& why);
    static void CloseFile();
    // The open log file, "" when none.
    static const std::string& FilePath();

    // Lines below this level are not printed (captures still see them). Default: Info.
    static void SetPrintLevel(LogLevel level);
    // Silences printing entirely (tests that provoke many errors on purpose).
    static void SetQuiet(bool quiet);
};

// Collects every log line written while it is alive; used by tests to assert on diagnostics.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return mLines; }
    // True when some captured line contains `fragment`.
    bool Contains(std::string_view fragment) const;
    int Count(std::string_view fragment) const;
    void Clear() { mLines.clear(); }

private:
    friend class Log;
    std::vector<Line> mLines;
};

} // namespace bb
