#pragma once

// Running a shell command from a test and reading what it printed.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace bb::test {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs `command` through the shell and captures its standard output.
inline RunResult RunCommand(const std::string& command)
{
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

} // namespace bb::test
