#pragma once

// Running the real executable from a test, as a player's shell would.

#include "support/RunCommand.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bb::test {

// Runs the built game with `args` and captures its standard output; its log (stderr) goes to
// `logFile`.
inline RunResult RunGameLogged(const std::string& args, const std::string& logFile)
{
    return RunCommand(std::string(BB_BOUNCEBACK_EXE) + " " + args + " 2>" + logFile);
}

// Runs the built game with `args` and captures its standard output; the log (stderr) is dropped.
// `wrapper` goes before the game on the command line (an environment, a virtual display).
inline RunResult RunGame(const std::string& args, const std::string& wrapper = "")
{
    return RunCommand((wrapper.empty() ? "" : wrapper + " ") + std::string(BB_BOUNCEBACK_EXE) + " " + args +
                      " 2>/dev/null");
}

// The last line of a run's output (the summary) as JSON; discarded JSON when it does not parse,
// null when there is no output.
inline nlohmann::json LastJsonLine(const std::string& out)
{
    const size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos)
        return nullptr;
    const size_t start = out.rfind('\n', end);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return nlohmann::json::parse(out.substr(from, end + 1 - from), nullptr, false);
}

} // namespace bb::test

namespace bb::test {

// Runs the game like RunGame and also keeps its log (stderr) in `log`.
inline RunResult RunGameKeepingLog(const std::string& args, std::string& log)
{
    char logPath[] = "/tmp/bb-game-log-XXXXXX";
    const int fd = ::mkstemp(logPath);
    if (fd < 0)
        return {};
    ::close(fd);
    RunResult r = RunGameLogged(args, logPath);
    log.clear();
    if (FILE* in = std::fopen(logPath, "rb")) {
        std::array<char, 4096> buf{};
        while (size_t n = std::fread(buf.data(), 1, buf.size(), in))
            log.append(buf.data(), n);
        std::fclose(in);
    }
    ::unlink(logPath);
    return r;
}

} // namespace bb::test
