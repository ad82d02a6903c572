#include "engine/core/Log.h"

#include "engine/core/Redact.h"
#include "engine/core/Utf8.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace bb {

namespace {

struct LogState {
    std::vector<LogCapture*> captures;
    LogLevel printLevel = LogLevel::Info;
    bool quiet = false;
    // One logger, so stderr and the file carry the same time on a line; stderr's sink keeps to
    // the print level, the file's takes every line.
    std::shared_ptr<spdlog::logger> logger;
    spdlog::sink_ptr stderrSink;
    spdlog::sink_ptr fileSink; // the run's log file, when there is one
    std::string filePath;
};

// Local time with its offset from UTC, to the millisecond: 2027-01-05T03:12:45.123+01:00.
constexpr const char* kLinePattern = "[%Y-%m-%dT%H:%M:%S.%e%z] [%l] %v";

void MakeLogger(LogState& state)
{
    std::vector<spdlog::sink_ptr> sinks{state.stderrSink};
    if (state.fileSink)
        sinks.push_back(state.fileSink);
    state.logger = std::make_shared<spdlog::logger>("bounceback", sinks.begin(), sinks.end());
    state.logger->set_pattern(kLinePattern);
    state.logger->set_level(spdlog::level::info);
    if (state.fileSink)
        state.logger->flush_on(spdlog::level::info); // a killed run keeps every line written before
}

void UpdateStderrLevel(LogState& state)
{
    const spdlog::level::level_enum level = state.quiet                            ? spdlog::level::off
                                            : state.printLevel == LogLevel::Error ? spdlog::level::err
                                            : state.printLevel == LogLevel::Warn  ? spdlog::level::warn
                                                                                   : spdlog::level::info;
    state.stderrSink->set_level(level);
}

LogState& State()
{
    static LogState state;
    if (!state.logger) {
        state.stderrSink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        MakeLogger(state);
    }
    return state;
}

// Keep serves whole lines, where the backslashes of an already quoted part must not be doubled.
// Escape serves quoted input, so that a typed backslash and n differ from a real line break.
enum class Backslash { Keep, Escape };

// Appends `text` to `out` as escaped text while `out` stays within `limit` bytes; returns how many
// bytes of `text` went in (whole characters and whole escapes only).
size_t AppendEscaped(std::string& out, std::string_view text, size_t limit, Backslash backslash)
{
    size_t i = 0;
    char hex[5];
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string_view piece;
        size_t used = 1;
        if (c == '\n') {
            piece = "\\n";
        } else if (c == '\r') {
            piece = "\\r";
        } else if (c == '\t') {
            piece = "\\t";
        } else if (c == '\\' && backslash == Backslash::Escape) {
            piece = "\\\\";
        } else if (c < 0x20 || c == 0x7f || (used = Utf8::SequenceLength(text, i)) == 0) {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            piece = std::string_view(hex, 4);
            used = 1;
        } else {
            piece = text.substr(i, used);
        }
        if (out.size() + piece.size() > limit)
            break;
        out.append(piece);
        i += used;
    }
    return i;
}

} // namespace

// The limit counts escaped bytes, and the length note comes on top of it. With a limit of 200, a
// text of 150 line breaks yields 100 escapes and then "...(150 bytes)".
std::string Log::Quote(std::string_view text, size_t limit)
{
    std::string out;
    out.reserve(std::min(text.size(), limit) + 24);
    if (AppendEscaped(out, text, limit, Backslash::Escape) < text.size())
        out += fmt::format("...({} bytes)", text.size());
    return out;
}

void Log::Write(LogLevel level, std::string_view original)
{
    // No address is written down with its user part or its query's values.
    std::string withoutSecrets;
    if (Redact::MayHoldAddress(original))
        withoutSecrets = Redact::Addresses(original);
    const std::string_view text = withoutSecrets.empty() ? original : std::string_view(withoutSecrets);
    // Plain printable ASCII of a sane length, the usual line, goes out as it is.
    const bool plain = text.size() <= kMaxLine && std::all_of(text.begin(), text.end(), [](char ch) {
                           const auto c = static_cast<unsigned char>(ch);
                           return c >= 0x20 && c < 0x7f;
                       });
    std::string cleaned;
    if (!plain) {
        cleaned.reserve(std::min(text.size(), kMaxLine) + 24);
        if (AppendEscaped(cleaned, text, kMaxLine, Backslash::Keep) < text.size())
            cleaned += fmt::format("...({} bytes)", text.size());
    }
    const std::string_view line = plain ? text : std::string_view(cleaned);
    LogState& state = State();
    for (LogCapture* capture : state.captures)
        capture->mLines.push_back({level, std::string(line)});
    // The file keeps every line, whatever is printed.
    if (!state.fileSink && (state.quiet || level < state.printLevel))
        return;
    switch (level) {
    case LogLevel::Info: state.logger->info(line); break;
    case LogLevel::Warn: state.logger->warn(line); break;
    case LogLevel::Error: state.logger->error(line); break;
    }
}

bool Log::OpenFile(const std::string& path, size_t capBytes, std::string& why)
{
    LogState& state = State();
    CloseFile();
    try {
        // One older file beside it ("x.1.log") takes the lines before the cap was reached.
        state.fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, capBytes, 1, false);
        state.filePath = path;
        MakeLogger(state);
        return true;
    } catch (const spdlog::spdlog_ex& e) {
        why = e.what();
        return false;
    }
}

void Log::CloseFile()
{
    LogState& state = State();
    if (!state.fileSink)
        return;
    state.logger->flush();
    state.fileSink.reset();
    state.filePath.clear();
    MakeLogger(state);
}

const std::string& Log::FilePath() { return State().filePath; }

void Log::SetPrintLevel(LogLevel level)
{
    LogState& state = State();
    state.printLevel = level;
    UpdateStderrLevel(state);
}

void Log::SetQuiet(bool quiet)
{
    LogState& state = State();
    state.quiet = quiet;
    UpdateStderrLevel(state);
}

LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture()
{
    auto& captures = State().captures;
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts lines, not occurrences: a line holding the fragment twice adds one, and an empty fragment
// matches every line.
int LogCapture::Count(std::string_view fragment) const
{
    return static_cast<int>(std::count_if(mLines.begin(), mLines.end(), [&](const Line& line) {
        return line.text.find(fragment) != std::string::npos;
    }));
}

} // namespace bb
