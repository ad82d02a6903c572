// The command line as a shell sees it: the version, the help, and usage errors that exit 2 with one
// line naming the fault and the hint, for the game and for the balance simulator alike.

#include "app/GameChild.h"
#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using bb::test::GameChild;
using bb::test::ScratchDir;

struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Finished RunToEnd(const ScratchDir& dir, const std::vector<std::string>& args)
{
    GameChild game(args, dir / "out", dir / "err");
    Finished f;
    if (!game.Wait(120) || !game.Exited())
        return f;
    f.exitCode = game.ExitCode();
    f.out = game.Out();
    f.err = game.Err();
    return f;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(CommandLineTest, VersionIsTheProjectsForTheGameAndTheSimulator)
{
    ScratchDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"simulate", "--version"}}) {
        const Finished f = RunToEnd(dir, args);
        EXPECT_EQ(f.exitCode, 0) << args.front();
        EXPECT_EQ(f.out, "bounceback " BB_VERSION "\n") << args.front();
        EXPECT_EQ(f.err, "");
    }
}

TEST(CommandLineTest, HelpNamesTheCommandsAndExitStatuses)
{
    ScratchDir dir;
    const Finished help = RunToEnd(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"--version", "--headless", "bounceback simulate [OPTIONS]", "bounceback simulate merge DIRS",
                             "bounceback simulate submit", "bounceback analytics",
                             "2 a usage error", "3 the data folder is in use"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << " is not in:\n" << help.out;

    const Finished simulate = RunToEnd(dir, {"simulate", "--help"});
    EXPECT_EQ(simulate.exitCode, 0);
    EXPECT_NE(simulate.out.find("merge"), std::string::npos) << simulate.out;
    EXPECT_NE(simulate.out.find("--games"), std::string::npos) << simulate.out;
}

// Every kind of usage fault: an unknown option, a value of the wrong kind or range, a missing
// value or argument, and the checks made after parsing. Each exits 2 before anything runs, with
// nothing on stdout and exactly two lines on stderr.
TEST(CommandLineTest, UsageErrorsExitTwoWithOneLineAndTheHint)
{
    ScratchDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* command;
        const char* names; // what the error line must mention
    };
    const std::string missing = dir / "no-such-folder";
    const Case cases[] = {
        {{"--no-such-option"}, "bounceback", "--no-such-option"},
        {{"--frames", "notanumber"}, "bounceback", "--frames"},
        {{"--frames"}, "bounceback", "--frames"},
        {{"--device", "phone"}, "bounceback", "--device"},
        {{"--log-level", "loud"}, "bounceback", "--log-level"},
        {{"--bot-rating", "9"}, "bounceback", "--bot-rating"},
        {{"--screenshot", "nocolon.png"}, "bounceback", "--screenshot"},
        {{"stray-argument"}, "bounceback", "stray-argument"},
        {{"simulate", "--no-such-option"}, "bounceback simulate", "--no-such-option"},
        {{"simulate", "--games", "0"}, "bounceback simulate", "--games"},
        {{"simulate", "--continue", "maybe"}, "bounceback simulate", "--continue"},
        {{"simulate", "--skill", "2"}, "bounceback simulate", "--skill"},
        {{"simulate", "--shard", "3/2"}, "bounceback simulate", "--shard"},
        {{"simulate", "merge"}, "bounceback simulate", "dirs"},
        {{"simulate", "merge", missing}, "bounceback simulate", "no-such-folder"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        const Finished f = RunToEnd(dir, c.args);
        EXPECT_EQ(f.exitCode, 2) << shown << "\n" << f.err;
        EXPECT_EQ(f.out, "") << shown;
        const std::vector<std::string> lines = Lines(f.err);
        ASSERT_EQ(lines.size(), 2u) << shown << "\n" << f.err;
        EXPECT_EQ(lines[0].rfind(std::string(c.command) + ": ", 0), 0u) << shown << "\n" << lines[0];
        EXPECT_NE(lines[0].find(c.names), std::string::npos) << shown << "\n" << lines[0];
        EXPECT_EQ(lines[1], std::string("Run '") + c.command + " --help' for usage.") << shown;
    }
}

} // namespace
