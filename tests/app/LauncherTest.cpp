#include "app/GameChild.h"
#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

using bb::test::LastJsonLine;
using bb::test::RunGame;
using bb::test::GameChild;
using bb::test::RunResult;
using bb::test::ScratchDir;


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

// --frame-times adds the frames' wall times to the summary (they differ from run to run, so
// without the flag the summary holds none and still replays exactly).
TEST(LauncherTest, FrameTimesComeOnlyWhenAskedFor)
{
    ScratchDir dir;
    const RunResult timed = RunGame("--headless --scene Demo --frames 120 --seed 7 --summary --frame-times --data-dir " + dir.Path());
    ASSERT_EQ(timed.exitCode, 0) << timed.out;
    const auto line = LastJsonLine(timed.out);
    ASSERT_TRUE(line.contains("frameTimes")) << timed.out;
    const auto& t = line["frameTimes"];
    EXPECT_EQ(t.value("frames", 0), 120);
    EXPECT_GT(t.value("meanMs", 0.0), 0.0);
    EXPECT_LE(t.value("p99Ms", 0.0), t.value("maxMs", 0.0)) << t;
    EXPECT_TRUE(t.contains("over16_7Ms"));

    const RunResult plain = RunGame("--headless --scene Demo --frames 120 --seed 7 --summary --data-dir " + dir.Path());
    ASSERT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_FALSE(LastJsonLine(plain.out).contains("frameTimes"));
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

// Numbers on the command line are whole decimal numbers that fit, or a skill from 0 to 1: a
// negative frame count used to wrap around to a run that never ends, an oversized seed was
// silently clipped, and a skill of "nan" passed the range check.
TEST(LauncherTest, NumbersThatDoNotFitTheirOptionAreRejectedWithTheOptionNamed)
{
    ScratchDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* option;
    };
    const Case bad[] = {
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "18446744073709551616"}, "--frames"},
        {{"--frames", "0x10"}, "--frames"},
        {{"--frames", "1e3"}, "--frames"},
        {{"--frames", "10", "--seed", "-1"}, "--seed"},
        {{"--frames", "10", "--seed", "18446744073709551616"}, "--seed"},
        {{"--frames", "10", "--skill", "nan"}, "--skill"},
        {{"--frames", "10", "--skill", "-nan"}, "--skill"},
        {{"--frames", "10", "--skill", "inf"}, "--skill"},
        {{"--frames", "10", "--skill", "1.5"}, "--skill"},
        {{"--frames", "10", "--screenshot", "-1:shot.png"}, "--screenshot"},
    };
    for (const Case& c : bad) {
        std::vector<std::string> args{"--headless", "--data-dir", dir.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameChild game(args, dir / "out", dir / "err");
        ASSERT_TRUE(game.Wait(60)) << c.args[c.args.size() - 1] << ": still running after a minute";
        EXPECT_TRUE(game.Exited() && game.ExitCode() != 0) << c.args.back() << " was accepted";
        EXPECT_NE(game.Err().find(c.option), std::string::npos) << c.args.back() << ": " << game.Err();
    }
    const std::vector<std::string> good[] = {
        {"--frames", "0"},
        {"--frames", "3", "--seed", "18446744073709551615"},
        {"--frames", "3", "--skill", "0"},
        {"--frames", "3", "--skill", "1"},
    };
    for (const auto& args : good) {
        std::vector<std::string> all{"--headless", "--data-dir", dir.Path()};
        all.insert(all.end(), args.begin(), args.end());
        GameChild game(all, dir / "out", dir / "err");
        ASSERT_TRUE(game.Wait(60));
        EXPECT_EQ(game.ExitCode(), 0) << args.back() << ": " << game.Err();
    }
}

// SIGTERM, SIGINT and SIGHUP end a headless run the way its last frame would: the frame in hand
// finishes, the loop ends, the summary is printed and the store is flushed, and the process exits
// by itself with 0.
class LauncherSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(LauncherSignalTest, AHeadlessRunEndsThroughItsNormalExit)
{
    ScratchDir dir;
    GameChild game({"--headless", "--autoplay", "--summary", "--seed", "5", "--data-dir", dir.Path()}, dir / "out",
                   dir / "err");
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.WaitForLog("headless run without --frames", 60)) << game.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // well into the frame loop
    game.Signal(GetParam());
    ASSERT_TRUE(game.Wait(30)) << "the run went on after signal " << GetParam();
    ASSERT_TRUE(game.Exited()) << "ended by signal " << game.TermSignal();
    EXPECT_EQ(game.ExitCode(), 0) << game.Err();
    const nlohmann::json summary = LastJsonLine(game.Out());
    ASSERT_TRUE(summary.is_object()) << game.Out();
    EXPECT_GT(summary.value("frames", 0), 0);
    EXPECT_NE(game.Err().find("Launcher: stopping at frame"), std::string::npos) << game.Err();
    const RunResult dump = RunGame("--prefs-dump --data-dir " + dir.Path());
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_TRUE(LastJsonLine(dump.out).is_object()) << dump.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, LauncherSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return std::string(signal.param == SIGTERM ? "Term" : signal.param == SIGINT ? "Int" : "Hup");
                         });

// Records and scripts are outside input: a damaged record of 10 MB, a script line of 1 MB and
// bytes that are not text used to reach the log whole, as lines of that size, with their line
// breaks and terminal escapes. What a log line quotes is now short and escaped.
TEST(LauncherTest, OutsideInputIsQuotedShortAndEscapedInTheLog)
{
    ScratchDir dir;
    {
        bb::PreferenceStore store(dir.Path());
        store.Set("DataUserSave", "{\"coins\": \"" + std::string(10'000'000, 'x'));
        store.Set("DataSettingSave", std::string("\x01\x02\n[error] forged line\x1b[31m\xff\xfe") + std::string(1'000'000, 'y'));
        ASSERT_TRUE(store.Flush().ok);
    }
    {
        std::ofstream script(dir / "script.txt", std::ios::binary);
        script << "3 click 1 1\n";
        script << "5 click " << std::string(1'000'000, '7') << "\n";
        script << "6 click \x01\x1b[2J\r[error] forged script line\xc3\n";
    }
    GameChild game({"--headless", "--frames", "300", "--input", dir / "script.txt", "--data-dir", dir.Path()},
                   dir / "out", dir / "err");
    ASSERT_TRUE(game.Wait(120));
    EXPECT_EQ(game.ExitCode(), 0) << game.Err().substr(0, 2000);
    const std::string log = game.Err();
    EXPECT_NE(log.find("DataUser"), std::string::npos) << "the damaged record is reported";
    EXPECT_NE(log.find("script.txt:2:"), std::string::npos) << "the bad script line is reported";
    size_t longest = 0, start = 0;
    for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
        const std::string line = log.substr(start, end - start);
        longest = std::max(longest, line.size());
        EXPECT_NE(line.rfind("[error] forged", 0), 0u) << "a quoted line break started a line of its own";
        for (size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            // Text only: no control bytes, and UTF-8 sequences that are whole.
            size_t more = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 9;
            bool ok = c >= 0x20 && c != 0x7f && more < 9 && i + more < line.size();
            for (size_t k = 1; ok && k <= more; ++k)
                ok = (static_cast<unsigned char>(line[i + k]) & 0xc0) == 0x80;
            if (!ok) {
                ADD_FAILURE() << "byte " << int(c) << " at " << i << " of: " << line.substr(0, 300);
                break;
            }
            i += more;
        }
    }
    EXPECT_LT(longest, 1200u) << "the longest log line";
}

} // namespace
