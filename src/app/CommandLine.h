#pragma once

#include <string>
#include <string_view>

namespace CLI {
class App;
class Error;
} // namespace CLI

namespace bb {

// How the commands of `bounceback` end their command line: help and --version print to stdout and
// exit 0; a usage error (an unknown option, a bad value) prints one line naming the command and
// the fault, then the hint where the usage is, both to stderr, and exits kExitUsage.
class CommandLine {
public:
    static constexpr int kExitUsage = 2;

    // "bounceback X.Y.Z", what --version prints.
    static std::string VersionLine();
    // Prints what the parse error calls for and returns the exit status. `command` is how the
    // player typed the command ("bounceback", "bounceback simulate").
    static int Finish(const CLI::App& app, const CLI::Error& error, std::string_view command);
    // A usage error found after parsing: the same two lines; returns kExitUsage.
    static int UsageError(std::string_view command, std::string_view message);
};

} // namespace bb
