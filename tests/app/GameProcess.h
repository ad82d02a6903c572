#pragma once

// Running the real executable from a test, as a player's shell would.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bb::test {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs the built game with `args` and captures its standard output; the log (stderr) is dropped.
// `wrapper` goes before the game on the command line (an environment, a virtual display).
inline RunResult RunGame(const std::string& args, const std::string& wrapper = "")
{
    const std::string command =
        (wrapper.empty() ? "" : wrapper + " ") + std::string(BB_BOUNCEBACK_EXE) + " " + args + " 2>/dev/null";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe))
        r.out.append(buf.data(), n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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
    const std::string command = std::string(BB_BOUNCEBACK_EXE) + " " + args + " 2>" + logPath;
    RunResult r;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buf{};
        while (size_t n = fread(buf.data(), 1, buf.size(), pipe))
            r.out.append(buf.data(), n);
        const int status = pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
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
