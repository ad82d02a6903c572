/*
 * Every line passes through Log::Write, which escapes and cuts it, copies it to the live captures
 * and then prints it through one spdlog logger. Log::Quote uses the same escaping for a fragment
 * that goes inside a line. The captures, print settings and logger sit in one shared state, where
 * a LogCapture registers itself for its lifetime.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace bb {

namespace {

struct LogState {
    // Not owned: each LogCapture adds itself when constructed and must take itself out when
    // destroyed, or Write would follow a dangling pointer.
    std::vector<LogCapture*> captures;
    LogLevel printLevel = LogLevel::Info;
    bool quiet = false;
    std::shared_ptr<spdlog::logger> logger;
};

LogState& State()
{
    // Built on first use, so a line can be logged before main. The logger is made once only,
    // because spdlog throws when a name is registered twice.
    static LogState state;
    if (!state.logger) {
        state.logger = spdlog::stderr_color_mt("bounceback");
        state.logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
        state.logger->set_level(spdlog::level::info);
    }
    return state;
}

// Length of the UTF-8 sequence at text[i]; 0 when the bytes there are not one (a stray
// continuation byte, a cut or overlong sequence, a surrogate, a code point past U+10FFFF).
size_t Utf8Length(std::string_view text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The lowest code point that needs this many bytes; anything below it is an overlong form.
    uint32_t smallest = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    // Keeps the payload bits of the lead byte: the mask is 0x1f, 0x0f or 0x07 for 2, 3 or 4 bytes.
    // E2 82 AC starts with 2 and ends as 0x20AC.
    uint32_t point = lead & (0x7fu >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        point = (point << 6) | (next & 0x3fu);
    }
    // C0 AF, for example, decodes to 0x2F, which is below 0x80, and is refused.
    if (point < smallest || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return 0;
    return length;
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
        } else if (c < 0x20 || c == 0x7f || (used = Utf8Length(text, i)) == 0) {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            piece = std::string_view(hex, 4);
            // A failed Utf8Length left 0 here, which would stall the loop; one byte is consumed
            // and the next is tried afresh.
            used = 1;
        } else {
            piece = text.substr(i, used);
        }
        // Measured on the escaped piece as a whole: with 199 of 200 bytes used, a line break needs
        // two and ends the text at 199.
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

void Log::Write(LogLevel level, std::string_view text)
{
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
    // Only a view, so `cleaned` is declared outside the branch to outlive it.
    const std::string_view line = plain ? text : std::string_view(cleaned);
    LogState& state = State();
    // Runs before the quiet and level checks, so captures also receive lines that are not printed.
    for (LogCapture* capture : state.captures)
        capture->mLines.push_back({level, std::string(line)});
    if (state.quiet || level < state.printLevel)
        return;
    switch (level) {
    // A lone argument is logged by spdlog as plain text, so braces in the line are not read as a
    // format.
    case LogLevel::Info: state.logger->info(line); break;
    case LogLevel::Warn: state.logger->warn(line); break;
    case LogLevel::Error: state.logger->error(line); break;
    }
}

void Log::SetPrintLevel(LogLevel level) { State().printLevel = level; }
void Log::SetQuiet(bool quiet) { State().quiet = quiet; }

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
