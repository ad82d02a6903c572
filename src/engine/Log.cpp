/*
 * Sends each log line first to the live captures and then, if the print settings allow, to a
 * coloured stderr logger. All of it shares one state, created on first use.
 */
#include "engine/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

namespace bb {

namespace {

struct LogState {
    std::vector<LogCapture*> captures;
    LogLevel printLevel = LogLevel::Info;
    bool quiet = false;
    std::shared_ptr<spdlog::logger> logger;
};

LogState& State()
{
    static LogState state;
    // The logger is made once because spdlog refuses a second one with the same name.
    if (!state.logger) {
        state.logger = spdlog::stderr_color_mt("bounceback");
        state.logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
        state.logger->set_level(spdlog::level::info);
    }
    return state;
}

} // namespace

void Log::Write(LogLevel level, std::string_view line)
{
    LogState& state = State();
    // Captures come before the filter, so they also receive lines that quiet mode or the print
    // level keeps off the screen.
    for (LogCapture* capture : state.captures)
        capture->mLines.push_back({level, std::string(line)});
    if (state.quiet || level < state.printLevel)
        return;
    switch (level) {
    case LogLevel::Info: state.logger->info(line); break;
    case LogLevel::Warn: state.logger->warn(line); break;
    case LogLevel::Error: state.logger->error(line); break;
    }
}

void Log::SetPrintLevel(LogLevel level) { State().printLevel = level; }
void Log::SetQuiet(bool quiet) { State().quiet = quiet; }

// The raw pointer is registered, so a capture must stay at its address until its destructor
// removes it.
LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture()
{
    auto& captures = State().captures;
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

int LogCapture::Count(std::string_view fragment) const
{
    // Counts matching lines, not occurrences: a line holding the fragment twice adds one, and an
    // empty fragment matches every line.
    return static_cast<int>(std::count_if(mLines.begin(), mLines.end(), [&](const Line& line) {
        return line.text.find(fragment) != std::string::npos;
    }));
}

} // namespace bb
