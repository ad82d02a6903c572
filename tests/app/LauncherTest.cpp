#include "app/GameProcess.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>
#include <string>

namespace {

using bb::test::LastJsonLine;
using bb::test::RunGame;
using bb::test::RunResult;


std::string TempDir()
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("bb-launch-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir.string();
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
    ASSERT_EQ(shorter.exitCode, 0) << shorter.out;
    const auto js = LastJsonLine(shorter.out);
    ASSERT_TRUE(js.is_object()) << shorter.out;
    EXPECT_EQ(js["frames"], 300);
    EXPECT_NE(js["hash"], ja["hash"]) << "the hash follows the state";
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
