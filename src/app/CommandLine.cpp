#include "app/CommandLine.h"

#include "engine/core/Version.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace bb {

std::string CommandLine::VersionLine() { return std::string("bounceback ") + Version::Text(); }

int CommandLine::Finish(const CLI::App& app, const CLI::Error& error, std::string_view command)
{
    // Help, full help and the version print where they always have and succeed.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
        return app.exit(error);
    return UsageError(command, error.what());
}

int CommandLine::UsageError(std::string_view command, std::string_view message)
{
    std::string line(message);
    // One line: the parser's messages may carry a trailing newline or break a list over lines.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::cerr << command << ": " << line << "\n"
              << "Run '" << command << " --help' for usage.\n";
    return kExitUsage;
}

} // namespace bb
