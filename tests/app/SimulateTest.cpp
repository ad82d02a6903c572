// The balance simulator through the real executable: `bounceback simulate` plays its games in
// worker processes, and its report depends only on the run's settings and seeds.

#include "app/GameProcess.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"
#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using bb::Files;
using bb::test::RunGame;
using bb::test::RunResult;
using bb::test::ScratchDir;

nlohmann::json Report(const std::string& dir)
{
    nlohmann::json j = nlohmann::json::parse(Files::ReadAll(dir + "/report.json").data, nullptr, false);
    EXPECT_TRUE(j.is_object()) << dir;
    return j.is_object() ? j : nlohmann::json::object();
}

// A table with `ballOpts` and `filler` bytes of other parameters.
std::string WriteTable(const ScratchDir& dir, const std::string& name, const std::string& ballOpts, size_t filler = 0)
{
    nlohmann::json table = {{"game_ball_opts", ballOpts}};
    for (size_t i = 0; filler > 0; ++i, filler -= std::min<size_t>(filler, 60000))
        table["filler_" + std::to_string(i)] = std::string(std::min<size_t>(filler, 60000), 'x');
    const std::string path = dir / name;
    std::ofstream(path) << table.dump();
    return path;
}

// Clumsy players lose quickly: these runs take a few seconds.
constexpr const char* kQuick = " --skill 0.1 --max-game-minutes 3";

} // namespace

// Ten games played by one worker, by three at a time, and as two shards merged give the same
// report byte for byte: every game's figures depend on its seed only.
TEST(SimulateTest, SameSeedsGiveTheSameReportWhateverTheWorkersAndTheShards)
{
    ScratchDir dir;
    const std::string common = std::string(" --games 10 --seed 7") + kQuick;
    for (const auto& [name, extra] : std::map<std::string, std::string>{
             {"one", " --jobs 1"}, {"three", " --jobs 3"}, {"shard1", " --jobs 2 --shard 1/2"},
             {"shard2", " --jobs 2 --shard 2/2"}}) {
        const RunResult r = RunGame("simulate --no-plots" + common + extra + " --out " + (dir / name));
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.out;
    }
    const RunResult merged =
        RunGame("simulate merge --no-plots " + (dir / "shard2") + " " + (dir / "shard1") + " --out " + (dir / "merged"));
    ASSERT_EQ(merged.exitCode, 0) << merged.out;

    const std::string one = Files::ReadAll(dir / "one/report.json").data;
    EXPECT_EQ(one, Files::ReadAll(dir / "three/report.json").data);
    EXPECT_EQ(one, Files::ReadAll(dir / "merged/report.json").data);
    EXPECT_NE(one, Files::ReadAll(dir / "shard1/report.json").data) << "a shard alone is part of the run";

    const nlohmann::json report = Report(dir / "one");
    ASSERT_EQ(report["games"].size(), 10u);
    EXPECT_EQ(report["tables"][0]["games"], 10);
    std::set<uint64_t> seeds;
    for (const auto& g : report["games"]) {
        EXPECT_TRUE(g["ok"].get<bool>()) << g.dump();
        EXPECT_GT(g["shots"].get<int>(), 0) << g.dump();
        seeds.insert(g["seed"].get<uint64_t>());
    }
    EXPECT_EQ(seeds.size(), 10u) << "every game has a seed of its own";
    const auto& time = report["tables"][0]["figures"]["time_s"];
    EXPECT_LE(time["p10"].get<double>(), time["p50"].get<double>());
    EXPECT_LE(time["p50"].get<double>(), time["p90"].get<double>());
    EXPECT_GT(time["p10"].get<double>(), 0);

    const nlohmann::json shard = Report(dir / "shard1");
    EXPECT_EQ(shard["games"].size(), 5u);
    EXPECT_EQ(shard["coverage"]["shards"], nlohmann::json::array({1}));
}

// A worker that crashes and one that stops answering are reported with their games' seeds; the
// other games are played and make up the figures.
TEST(SimulateTest, ACrashedAndAHungWorkerAreReportedWithTheirSeedsAndTheRunGoesOn)
{
    ScratchDir dir;
    const std::string common = std::string(" --games 5 --jobs 3 --seed 3") + kQuick;
    const RunResult faulty = RunGame("simulate --no-plots" + common +
                                     " --test-crash-game 1 --test-hang-game 3 --stall-seconds 2 --out " + (dir / "faulty"));
    ASSERT_EQ(faulty.exitCode, 0) << faulty.out;
    const RunResult clean = RunGame("simulate --no-plots" + common + " --out " + (dir / "clean"));
    ASSERT_EQ(clean.exitCode, 0) << clean.out;

    const nlohmann::json report = Report(dir / "faulty");
    const nlohmann::json reference = Report(dir / "clean");
    ASSERT_EQ(report["failed"].size(), 2u) << report["failed"].dump();
    EXPECT_EQ(report["tables"][0]["games"], 3);
    EXPECT_EQ(report["tables"][0]["failed"], 2);
    const auto& crashed = report["failed"][0];
    const auto& hung = report["failed"][1];
    EXPECT_EQ(crashed["index"], 1);
    // A segmentation fault, or the abort the address sanitizer turns it into.
    const std::string failure = crashed["failure"].get<std::string>();
    EXPECT_TRUE(failure.find("crashed: signal 11") != std::string::npos ||
                failure.find("crashed: signal 6") != std::string::npos)
        << crashed.dump();
    EXPECT_EQ(hung["index"], 3);
    EXPECT_NE(hung["failure"].get<std::string>().find("hung"), std::string::npos) << hung.dump();
    EXPECT_EQ(crashed["seed"], reference["games"][1]["seed"]);
    EXPECT_EQ(hung["seed"], reference["games"][3]["seed"]);
    // The games that were played are the same games as without the faults.
    for (int i : {0, 2, 4})
        EXPECT_EQ(report["games"][static_cast<size_t>(i)].dump(), reference["games"][static_cast<size_t>(i)].dump());
    EXPECT_NE(faulty.out.find("2 games failed"), std::string::npos) << faulty.out;
    EXPECT_NE(faulty.out.find(std::to_string(hung["seed"].get<uint64_t>())), std::string::npos) << faulty.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "faulty/failed/game-1a.log"));
}

// Every game runs in a fresh worker whose first game must already play the table under test: a
// table of single balls launches nothing but single balls, from the first volley on, while the
// built-in tables launch bigger volleys too; compare mode says the difference is real. The table
// carries 900 kB of other parameters, which keep the online-configuration agent's background
// fetch busy for longer than the home screen lasts: only the held frame loop gets it to the game.
TEST(SimulateTest, TheTableUnderTestIsPlayedFromTheFirstVolleyOfEveryGame)
{
    ScratchDir dir;
    const std::string single = WriteTable(dir, "single.json",
                                          "ball=1/100/100/100/0;shoot=30/40/1.5/2.3/3.6/4.1/90/30/-5,"
                                          "45/50/1.7/2.5/3.8/4.3/90/30/-5,60/10/1.9/3.0/4.5/5.1/90/30/-5",
                                          900000);
    const RunResult r = RunGame(std::string("simulate --no-plots --games 6 --jobs 4 --seed 11") + kQuick +
                                " --compare " + single + " --out " + (dir / "out"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const nlohmann::json report = Report(dir / "out");
    int builtInMulti = 0;
    ASSERT_EQ(report["failed"].size(), 0u) << report["failed"].dump();
    for (const auto& g : report["games"]) {
        const auto& v = g["volleys"];
        int multi = 0;
        for (size_t k = 1; k < v.size(); ++k)
            multi += v[k].get<int>();
        if (g["table"] == "B") {
            EXPECT_GT(v[0].get<int>(), 0) << g.dump();
            EXPECT_EQ(multi, 0) << "a volley of more than one ball from a table of single balls: " << g.dump();
        } else {
            builtInMulti += multi > 0 ? 1 : 0;
        }
    }
    EXPECT_GE(builtInMulti, 5) << "the built-in tables launch volleys of several balls";
    EXPECT_EQ(report["run"]["tables"][1]["params"]["game_ball_opts"].get<std::string>().substr(0, 16), "ball=1/100/100/1");
    const auto& c = report["compare"]["figures"]["balls_per_volley"];
    EXPECT_EQ(c["b_median"], 1.0);
    EXPECT_LT(c["diff"].get<double>(), 0);
    EXPECT_LT(c["ci95"][1].get<double>(), 0) << c.dump();
    EXPECT_FALSE(c["noise"].get<bool>());
    EXPECT_NE(r.out.find("balls per volley"), std::string::npos) << r.out;
}

// The player's state each game starts from: the ladder finished up to the opening set, the
// coins given; the continue policy decides what the bot does at game over. On the same seeds a
// game is the same up to its first game over, so without continues it ends there.
TEST(SimulateTest, OpeningSetCoinsAndContinuePolicyShapeEachGame)
{
    ScratchDir dir;
    const std::string common = " --games 4 --jobs 4 --seed 5 --skill 0.3 --opening-set 7 --coins 60";
    const RunResult coins = RunGame("simulate --no-plots" + common + " --continue coins --out " + (dir / "coins"));
    ASSERT_EQ(coins.exitCode, 0) << coins.out;
    const RunResult never = RunGame("simulate --no-plots" + common + " --continue never --out " + (dir / "never"));
    ASSERT_EQ(never.exitCode, 0) << never.out;
    const nlohmann::json a = Report(dir / "coins");
    const nlohmann::json b = Report(dir / "never");
    ASSERT_EQ(a["games"].size(), 4u);
    ASSERT_EQ(b["games"].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const auto& withCoins = a["games"][i];
        const auto& without = b["games"][i];
        EXPECT_EQ(withCoins["target"]["index"], 7) << withCoins.dump();
        EXPECT_EQ(withCoins["target"]["goal"], 800);
        EXPECT_GE(withCoins["paid_continues"].get<int>(), 2) << "60 coins pay two continues: " << withCoins.dump();
        EXPECT_EQ(without["paid_continues"], 0) << without.dump();
        EXPECT_EQ(without["free_continues"], 0);
        EXPECT_LT(without["time_s"].get<double>(), withCoins["time_s"].get<double>());
        EXPECT_LT(without["shots"].get<int>(), withCoins["shots"].get<int>());
    }
    EXPECT_EQ(a["run"]["opening_set"], 7);
    EXPECT_EQ(a["run"]["coins"], 60);
}

// "always" takes the free video continue when the coins are short: the video is watched to its
// end, the continue pop-up closes by itself and the game goes on with the twenty free balls.
// (The bot used to take the pop-up's closing for a game over with no pop-up and retried.)
TEST(SimulateTest, AlwaysContinuesWithTheFreeVideoWhenTheAdsRun)
{
    ScratchDir dir;
    bb::test::DevServerProcess server;
    ASSERT_GT(server.Port(), 0);
    // Ads start once the server gate has answered; the test video networks fill every request.
    const nlohmann::json table = {
        {"ad_provider", "vg=1"},
        {"ad_opts", "banner_on=0;full_on=0;rewardedvideo_on=1"},
        {"full_opts_extra", "times=3;video_cap=5;video_menu=10;delay=2"},
        {"video_opts", "vg5_v=1"},
        {"vg5_ids", "vg5_v=test-vg-video;app_key=test-vg-app"},
        {"ip_filter", "exe=1;check=" + server.Url("/check")}};
    std::ofstream(dir / "table.json") << table.dump();
    std::ofstream(dir / "testads.json") << R"({"load_latency": 0.5, "video_length": 5, "skip_after": 3})";
    const std::string common = " --games 3 --jobs 3 --seed 3 --skill 0.5 --opening-set 5 --max-game-minutes 20"
                               " --online-params " + (dir / "table.json") + " --test-ads " + (dir / "testads.json");
    const RunResult r = RunGame("simulate --no-plots" + common + " --continue always --out " + (dir / "always"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const nlohmann::json report = Report(dir / "always");
    ASSERT_EQ(report["games"].size(), 3u) << r.out;
    for (const auto& game : report["games"]) {
        EXPECT_EQ(game["free_continues"], 1) << "one free video continue per game: " << game.dump();
        EXPECT_EQ(game["paid_continues"], 0) << game.dump();
    }
}

// Shards of different runs are not merged; a merge of some shards is refused unless asked for,
// and then says it covers part of the run.
TEST(SimulateTest, MergeRefusesShardsOfAnotherRunAndMarksAPartialMerge)
{
    ScratchDir dir;
    const std::string common = std::string(" --games 4 --jobs 2") + kQuick;
    ASSERT_EQ(RunGame("simulate --no-plots --seed 1 --shard 1/2" + common + " --out " + (dir / "a")).exitCode, 0);
    ASSERT_EQ(RunGame("simulate --no-plots --seed 2 --shard 2/2" + common + " --out " + (dir / "b")).exitCode, 0);
    const RunResult mixed =
        RunGame("simulate merge --no-plots " + (dir / "a") + " " + (dir / "b") + " --out " + (dir / "mixed"));
    EXPECT_EQ(mixed.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "mixed/report.json"));
    const RunResult twice =
        RunGame("simulate merge --no-plots " + (dir / "a") + " " + (dir / "a") + " --out " + (dir / "twice"));
    EXPECT_EQ(twice.exitCode, 2);

    // Part of the run is merged only when asked for; otherwise the missing shard is named.
    std::string log;
    const RunResult refused =
        bb::test::RunGameKeepingLog("simulate merge --no-plots " + (dir / "a") + " --out " + (dir / "part"), log);
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(log.find("1 of the run's 2 shards is missing: 2"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir / "part/report.json"));
    const RunResult part = RunGame("simulate merge --no-plots --partial " + (dir / "a") + " --out " + (dir / "part"));
    ASSERT_EQ(part.exitCode, 0) << part.out;
    EXPECT_NE(part.out.find("PARTIAL: shards [1] of 2"), std::string::npos) << part.out;
    const nlohmann::json report = Report(dir / "part");
    EXPECT_EQ(report["coverage"]["of"], 2);
    EXPECT_EQ(report["games"].size(), 2u);
}

// A table that is not a JSON object of texts stops the run before any game, with the reason.
TEST(SimulateTest, AnUnusableTableIsRefusedBeforeAnyGame)
{
    ScratchDir dir;
    std::ofstream(dir / "bad.json") << "{\"game_ball_opts\": 5}";
    const RunResult r = RunGame("simulate --no-plots --games 2 --online-params " + (dir / "bad.json") + " --out " +
                                (dir / "out"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/report.json"));
    const RunResult missing = RunGame("simulate --no-plots --games 2 --compare " + (dir / "none.json") + " --out " +
                                      (dir / "out"));
    EXPECT_EQ(missing.exitCode, 2);
}
