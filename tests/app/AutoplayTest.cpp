// The autoplay bot through the real executable: it takes the game from the first screen to play,
// plays through the real input path, handles game over and replays exactly for a seed.

#include "app/GameProcess.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using bb::test::LastJsonLine;
using bb::test::RunGame;
using bb::test::RunResult;



// A fresh data folder per run: a run that found the progress of an earlier one would start
// another opening set and could not be compared.
class DataDir {
public:
    DataDir()
    {
        std::random_device rd;
        mPath = std::filesystem::temp_directory_path() / ("bb-autoplay-" + std::to_string(rd()));
        std::filesystem::create_directories(mPath);
    }
    ~DataDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    std::string Path() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
};

nlohmann::json Autoplay(const DataDir& dir, int frames, int seed, const std::string& skill = "")
{
    const RunResult r = RunGame("--headless --autoplay --summary --log-level error --frames " + std::to_string(frames) +
                                " --seed " + std::to_string(seed) + (skill.empty() ? "" : " --skill " + skill) +
                                " --data-dir " + dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    nlohmann::json summary = LastJsonLine(r.out);
    EXPECT_TRUE(summary.is_object()) << r.out;
    return summary.is_object() ? summary : nlohmann::json::object();
}

double LostPerShot(const nlohmann::json& s)
{
    const double shots = s.value("shots", 0);
    return shots > 0 ? s.value("lost", 0) / shots : 1.0;
}

// Ninety seconds of play from the launcher's first scene: the bot reaches the game, starts it on
// the guide, and the board it drags bounces balls into the collector. The same seed replays to
// the same summary, scene hash included.
TEST(AutoplayTest, ItPlaysFromTheFirstScreenAndReplaysExactlyForASeed)
{
    DataDir first, second;
    const nlohmann::json a = Autoplay(first, 5400, 5);
    const nlohmann::json b = Autoplay(second, 5400, 5);
    EXPECT_GE(a.value("games", 0), 1) << a.dump();
    EXPECT_GT(a.value("shots", 0), 20) << a.dump();
    EXPECT_GT(a.value("collected", 0), 10) << a.dump();
    EXPECT_GT(a.value("score", 0) + a.value("best", 0), 0) << a.dump();
    EXPECT_EQ(a.dump(), b.dump());

    DataDir third;
    const nlohmann::json other = Autoplay(third, 5400, 6);
    EXPECT_NE(other.value("hash", ""), a.value("hash", "")) << "another seed plays another game";
}

// A clumsy bot loses its games quickly: each game over is answered (continue, or give up and a
// new game), the best score is saved, and a skilled bot loses far fewer balls per shot.
TEST(AutoplayTest, GameOversLeadToNewGamesAndSkillShows)
{
    DataDir clumsyDir, skilledDir;
    const nlohmann::json clumsy = Autoplay(clumsyDir, 12000, 2, "0");
    EXPECT_GE(clumsy.value("games", 0), 2) << clumsy.dump();
    EXPECT_GT(clumsy.value("lastGameOverFrame", 0), 0) << clumsy.dump();
    EXPECT_GT(clumsy.value("best", 0), 0) << clumsy.dump();

    const RunResult dump = RunGame("--prefs-dump --data-dir " + clumsyDir.Path());
    ASSERT_EQ(dump.exitCode, 0);
    const nlohmann::json prefs = LastJsonLine(dump.out);
    ASSERT_TRUE(prefs.is_object() && prefs.contains("DataUserSave")) << dump.out;
    const nlohmann::json user = nlohmann::json::parse(prefs["DataUserSave"].get<std::string>(), nullptr, false);
    EXPECT_EQ(user.value("bestScore", -1), clumsy.value("best", -2)) << "the best score is saved";

    const nlohmann::json skilled = Autoplay(skilledDir, 12000, 2, "1");
    EXPECT_GT(skilled.value("shots", 0), 50) << skilled.dump();
    EXPECT_LT(LostPerShot(skilled), LostPerShot(clumsy) * 0.6) << skilled.dump() << "\n" << clumsy.dump();
}

// The seed that once played into a game that never ended: from frame 338,564 its last ball flew
// for ever, straight up and down along the left wall between the board and the funnel's pocket,
// and nothing was shot, collected or lost again. Played well past that point, play never stands
// still: the longest stretch without a shot, a collection or a game over stays under the longest
// a last ball can stay up (a hundred bounces, each under seven seconds).
TEST(AutoplayTest, TheSeedThatOnceFrozePlaysOnPastItsFreezePoint)
{
    constexpr int kFrames = 400000;
    constexpr int kLongestIdle = 45000;
    DataDir dir;
    const nlohmann::json s = Autoplay(dir, kFrames, 99);
    EXPECT_EQ(s.value("frames", 0), kFrames) << s.dump();
    EXPECT_LT(s.value("longestIdleFrames", kFrames), kLongestIdle) << s.dump();
    EXPECT_GT(s.value("lastGameOverFrame", 0), 338564) << "games still end after the old freeze point: " << s.dump();
}

// The stored ladder's current amount of target `index`; -1 when it cannot be read.
int StoredProgress(const nlohmann::json& prefs, int index)
{
    if (!prefs.contains("dataGameTargetName") || !prefs["dataGameTargetName"].is_string())
        return -1;
    const nlohmann::json ladder = nlohmann::json::parse(prefs["dataGameTargetName"].get<std::string>(), nullptr, false);
    if (!ladder.is_array() || index < 0 || index >= static_cast<int>(ladder.size()))
        return -1;
    return ladder[static_cast<size_t>(index)].value("currentAmount", -1);
}

int StoredBest(const nlohmann::json& prefs)
{
    if (!prefs.contains("DataUserSave") || !prefs["DataUserSave"].is_string())
        return -1;
    const nlohmann::json user = nlohmann::json::parse(prefs["DataUserSave"].get<std::string>(), nullptr, false);
    return user.is_object() ? user.value("bestScore", -1) : -1;
}

nlohmann::json Prefs(const DataDir& dir)
{
    const RunResult dump = RunGame("--prefs-dump --data-dir " + dir.Path());
    EXPECT_EQ(dump.exitCode, 0);
    return LastJsonLine(dump.out);
}

// A run that ends in the middle of its first game (no game over, nothing given up) keeps that
// game's score as the best score and its challenge progress, as the player left them.
TEST(AutoplayTest, ARunThatEndsInTheMiddleOfAGameKeepsItsBestScoreAndProgress)
{
    DataDir dir;
    const nlohmann::json s = Autoplay(dir, 2400, 3);
    ASSERT_EQ(s.value("games", 0), 1) << s.dump();
    ASSERT_EQ(s.value("lastGameOverFrame", -1), 0) << "still in its first game: " << s.dump();
    ASSERT_GT(s.value("score", 0), 0) << s.dump();
    ASSERT_GT(s.value("targetAmount", 0), 0) << s.dump();
    const nlohmann::json prefs = Prefs(dir);
    EXPECT_EQ(StoredBest(prefs), s.value("score", -2)) << prefs.dump();
    EXPECT_EQ(StoredProgress(prefs, s.value("targetIndex", 0)), s.value("targetAmount", -2)) << prefs.dump();
}

// Closing the game's window keeps the game in play the same way. The window is the real one,
// on a private X server, told to stop as a desktop does when it logs out (the window system turns
// the signal into the window's close). Skipped without an X server, and when the machine is so
// slow that the built-in player has not bounced a ball in the time given.
TEST(AutoplayTest, ClosingTheWindowInTheMiddleOfAGameKeepsItsBestScoreAndProgress)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v timeout >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xvfb-run";
    DataDir dir;
    // Software drawing: no GL driver to load (and leave leak reports behind) in a test.
    const RunResult r = RunGame("--autoplay --skill 1 --summary --log-level error --data-dir " + dir.Path(),
                                "env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 xvfb-run -a "
                                "-s '-screen 0 1024x1400x24' timeout --preserve-status -s TERM 20");
    ASSERT_EQ(r.exitCode, 0) << "the game ends cleanly when told to stop: " << r.out;
    const nlohmann::json s = LastJsonLine(r.out);
    ASSERT_TRUE(s.is_object()) << r.out;
    ASSERT_EQ(s.value("lastGameOverFrame", -1), 0) << s.dump();
    if (s.value("targetAmount", 0) == 0)
        GTEST_SKIP() << "no ball bounced in 20 s: " << s.dump();
    const nlohmann::json prefs = Prefs(dir);
    EXPECT_EQ(StoredBest(prefs), s.value("score", -2)) << prefs.dump();
    EXPECT_EQ(StoredProgress(prefs, s.value("targetIndex", 0)), s.value("targetAmount", -2)) << prefs.dump();
}

} // namespace
