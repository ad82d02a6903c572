#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs the real executable (headless) and captures its standard output; stderr holds the log.
RunResult RunGame(const std::string& args)
{
    const std::string command = std::string(BB_BOUNCEBACK_EXE) + " " + args + " 2>/dev/null";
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

std::string TempDir()
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("bb-launch-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

nlohmann::json LastJsonLine(const std::string& out)
{
    const size_t end = out.find_last_not_of('\n');
    const size_t start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
}

TEST(LauncherTest, TheDemoSceneReplaysExactlyForASeed)
{
    const std::string dir = TempDir();
    const std::string args = "--headless --scene Demo --frames 600 --seed 7 --summary --data-dir " + dir;
    const RunResult a = RunGame(args);
    const RunResult b = RunGame(args);
    ASSERT_EQ(a.exitCode, 0) << a.out;
    ASSERT_EQ(b.exitCode, 0);
    const auto ja = LastJsonLine(a.out), jb = LastJsonLine(b.out);
    ASSERT_TRUE(ja.is_object()) << a.out;
    EXPECT_EQ(ja["frames"], 600);
    EXPECT_EQ(ja["hash"], jb["hash"]);

    const RunResult shorter = RunGame("--headless --scene Demo --frames 300 --seed 7 --summary --data-dir " + dir);
    EXPECT_NE(LastJsonLine(shorter.out)["hash"], ja["hash"]) << "the hash follows the state";
    std::filesystem::remove_all(dir);
}

TEST(LauncherTest, BadCommandLinesAndMissingScenesExitCleanly)
{
    const std::string dir = TempDir();
    EXPECT_EQ(RunGame("--headless --scene NoSuchScene --frames 1 --data-dir " + dir).exitCode, 1);
    EXPECT_NE(RunGame("--frames notanumber").exitCode, 0);
    EXPECT_NE(RunGame("--screenshot nocolon.png --headless").exitCode, 0);
    EXPECT_EQ(RunGame("--help").exitCode, 0);
    std::filesystem::remove_all(dir);
}

} // namespace
