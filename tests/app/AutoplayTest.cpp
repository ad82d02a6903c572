// The autoplay bot through the real executable: it takes the game from the first screen to play,
// plays through the real input path, handles game over and replays exactly for a seed.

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

} // namespace
