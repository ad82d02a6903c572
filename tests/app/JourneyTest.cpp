// The player's journey end to end: the real executable, headless, run leg after leg over one
// fresh data folder, driven by the input scripts in tests/app/scripts. Each "#@ FRAME LABEL" line
// of a script is a checkpoint: the leg is replayed up to that frame on a copy of the data folder
// (headless runs replay exactly), and the checks for that label read the --summary line and the
// --prefs-dump of the copy. The last checkpoint's run is made on the data folder itself, which
// carries the saved records on to the next leg, as a player's phone would between two sessions.
//
// Stars come from play: between the first game and the rest, the built-in player (--autoplay,
// skill 1) plays from a fresh start of the game, one run of ten minutes at a time, until the coin
// tool has given the player enough for a continue and a theme. Nothing is written into the store
// from outside.

#include "app/GameProcess.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bb::test::LastJsonLine;
using bb::test::RunGame;
using bb::test::RunResult;

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kContinueCost = 30;
constexpr int kThemePrice = 300;
// Balls of each opening set (the game's opening-set table).
constexpr std::array<int, 11> kOpeningSetBalls{50, 50, 50, 45, 40, 40, 45, 45, 50, 40, 40};

fs::path ScriptsDir() { return fs::path(BB_RESOURCE_DIR).parent_path() / "tests" / "app" / "scripts"; }

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }



// One record of the store as the game saved it (records are JSON texts); null when absent.
json Record(const json& prefs, const char* key)
{
    if (!prefs.contains(key) || !prefs[key].is_string())
        return nullptr;
    return json::parse(prefs[key].get<std::string>(), nullptr, false);
}

// What one checkpoint shows: the summary line at that frame and the store after the run.
struct Snapshot {
    json summary;
    json prefs;
    std::vector<std::string> analytics; // event values in order

    int Coins() const { return User("coins"); }
    int Best() const { return User("bestScore"); }
    json Themes() const { return Record(prefs, "DataThemeName"); }
    int StartWith() const
    {
        const json set = Record(prefs, "dataStartGameWithName");
        return set.is_number_integer() ? set.get<int>() : -1;
    }
    int User(const char* field) const
    {
        const json user = Record(prefs, "DataUserSave");
        return user.is_object() ? user.value(field, -1) : -1;
    }
    int FinishedTargets() const
    {
        int n = 0;
        const json targets = Record(prefs, "dataGameTargetName");
        if (targets.is_array())
            for (const json& t : targets)
                n += t.value("finished", false) ? 1 : 0;
        return n;
    }
    int Count(const std::string& value) const { return static_cast<int>(std::count(analytics.begin(), analytics.end(), value)); }
    json Open() const { return summary.value("open", json()); }
    json Top() const { return summary.value("top", json("(missing)")); }
};

Snapshot Read(const fs::path& dataDir, const RunResult& run)
{
    Snapshot s;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    s.summary = LastJsonLine(run.out);
    EXPECT_TRUE(s.summary.is_object()) << run.out;
    const RunResult dump = RunGame("--prefs-dump --data-dir " + Quote(dataDir));
    EXPECT_EQ(dump.exitCode, 0);
    s.prefs = json::parse(dump.out, nullptr, false);
    EXPECT_TRUE(s.prefs.is_object()) << dump.out;
    std::ifstream events(dataDir / "analytics.jsonl");
    for (std::string line; std::getline(events, line);) {
        const json e = json::parse(line, nullptr, false);
        if (e.is_object() && e.contains("value") && e["value"].is_string())
            s.analytics.push_back(e["value"].get<std::string>());
    }
    return s;
}

struct Checkpoint {
    uint64_t frame = 0;
    std::string label;
};

std::vector<Checkpoint> CheckpointsOf(const fs::path& script)
{
    std::vector<Checkpoint> checks;
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#@ ", 0) != 0)
            continue;
        std::istringstream words(line.substr(3));
        Checkpoint c;
        if (words >> c.frame >> c.label)
            checks.push_back(c);
        else
            ADD_FAILURE() << script << ": unreadable checkpoint line '" << line << "'";
    }
    return checks;
}

using Check = std::function<void(const Snapshot&)>;

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        mRoot = fs::temp_directory_path() / ("bb-journey-" + std::to_string(rd()));
        mData = mRoot / "data";
        fs::create_directories(mData);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }

    // Runs every checkpoint of scripts/NAME.txt with the check of its label; every label of the
    // script must have a check and every check a checkpoint.
    void RunLeg(const std::string& name, const std::map<std::string, Check>& checks)
    {
        const fs::path script = ScriptsDir() / (name + ".txt");
        ASSERT_TRUE(fs::exists(script)) << script;
        const std::vector<Checkpoint> points = CheckpointsOf(script);
        ASSERT_FALSE(points.empty()) << script;
        std::map<std::string, int> seen;
        for (size_t i = 0; i < points.size(); ++i) {
            const Checkpoint& point = points[i];
            SCOPED_TRACE(name + " @" + std::to_string(point.frame) + " " + point.label);
            const bool last = i + 1 == points.size();
            const fs::path dir = last ? mData : mRoot / "replay";
            if (!last) {
                fs::remove_all(dir);
                fs::copy(mData, dir, fs::copy_options::recursive);
            }
            const RunResult run = RunGame("--headless --frames " + std::to_string(point.frame) + " --summary --input " +
                                   Quote(script) + " --data-dir " + Quote(dir));
            const Snapshot snap = Read(dir, run);
            const auto check = checks.find(point.label);
            if (check == checks.end()) {
                ADD_FAILURE() << "no check for this checkpoint";
                continue;
            }
            seen[point.label] += 1;
            check->second(snap);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        for (const auto& [label, check] : checks)
            EXPECT_EQ(seen[label], 1) << name << ": checkpoint '" << label << "' should appear once in " << script;
    }

    // The built-in player plays ten minutes of game time per run, from a fresh start of the game,
    // until the player holds at least `coins` stars; at most `maxRuns` runs.
    Snapshot Earn(int coins, int maxRuns)
    {
        Snapshot snap;
        for (int seed = 1; seed <= maxRuns; ++seed) {
            const RunResult run = RunGame("--headless --autoplay --skill 1 --frames 36000 --seed " + std::to_string(seed) +
                                   " --summary --data-dir " + Quote(mData));
            snap = Read(mData, run);
            EXPECT_EQ(snap.summary.value("scene", ""), "MainScene");
            EXPECT_EQ(snap.summary.value("coins", -1), snap.Coins()) << "the stars of the run are saved";
            if (snap.Coins() >= coins)
                return snap;
        }
        ADD_FAILURE() << "the built-in player had " << snap.Coins() << " stars after " << maxRuns << " runs";
        return snap;
    }

    fs::path mRoot;
    fs::path mData;
};

void ExpectScreens(const Snapshot& s, const json& open)
{
    EXPECT_EQ(s.summary.value("scene", ""), "MainScene");
    EXPECT_EQ(s.Open(), open) << s.summary;
    EXPECT_EQ(s.Top(), open.empty() ? json(nullptr) : open.back()) << s.summary;
    EXPECT_EQ(s.summary.value("coins", -1), s.Coins()) << "the coin record is saved as it changes";
}

int BallsOfSet(int set) { return kOpeningSetBalls.at(static_cast<size_t>(std::clamp(set, 0, 10))); }

TEST_F(Journey, NewPlayerLosesContinuesForStarsChoosesASetAndBuysATheme)
{
    const json home = json::array({"UIHome"});
    const json game = json::array({"UIGame"});
    const json gameContinue = json::array({"UIGame", "UIContinue"});
    const json gamePause = json::array({"UIGame", "UIPause"});

    // A new player's first game, lost without touching the board; 0 stars at the start, so the
    // coin continue is refused with the out-of-stars tip.
    int firstCoins = -1;
    RunLeg("first-game",
           {{"loading",
             [](const Snapshot& s) {
                 EXPECT_EQ(s.summary.value("scene", ""), "LoadingScene");
                 EXPECT_EQ(s.Open(), json::array());
                 EXPECT_EQ(s.Top(), json(nullptr));
             }},
            {"home",
             [&](const Snapshot& s) {
                 ExpectScreens(s, home);
                 EXPECT_EQ(s.Coins(), 0);
                 EXPECT_EQ(s.Best(), 0);
                 EXPECT_EQ(s.Themes(), json::array({2, 0, 0}));
                 EXPECT_EQ(s.StartWith(), 0);
                 EXPECT_EQ(s.summary.value("games", -1), 0);
             }},
            {"game-ready",
             [&](const Snapshot& s) {
                 ExpectScreens(s, game);
                 EXPECT_EQ(s.summary.value("games", -1), 1);
                 EXPECT_EQ(s.summary.value("ballsInPlay", -1), 50) << "opening set 0";
                 EXPECT_EQ(s.summary.value("shots", -1), 0) << "no shot before the guide is touched";
             }},
            {"playing",
             [&](const Snapshot& s) {
                 ExpectScreens(s, game);
                 EXPECT_GT(s.summary.value("shots", 0), 0);
                 EXPECT_GT(s.summary.value("lost", 0), 0) << "nobody moves the board";
             }},
            {"continue-offer",
             [&](const Snapshot& s) {
                 ExpectScreens(s, gameContinue);
                 EXPECT_EQ(s.summary.value("ballsInPlay", -1), 0);
                 EXPECT_EQ(s.summary.value("lost", -1), 50) << "every ball ends in the dead zone";
                 const int over = s.summary.value("lastGameOverFrame", 0);
                 EXPECT_GT(over, 320);
                 EXPECT_LT(over, 3850 - 60) << "the offer comes a second after the last ball";
                 firstCoins = s.Coins();
                 EXPECT_LT(firstCoins, kContinueCost) << "a first game brings only a few stars";
                 EXPECT_EQ(s.Count("gameover"), 1);
             }},
            {"no-stars",
             [&](const Snapshot& s) {
                 ExpectScreens(s, json::array({"UIGame", "UIContinue", "UITipNoStars"}));
                 EXPECT_EQ(s.Coins(), firstCoins) << "a refused continue takes nothing";
                 EXPECT_EQ(s.Count("continue"), 0);
             }},
            {"continue-offer-again", [&](const Snapshot& s) { ExpectScreens(s, gameContinue); }},
            {"home-after-give-up", [&](const Snapshot& s) {
                 ExpectScreens(s, home);
                 EXPECT_EQ(s.Coins(), firstCoins);
                 EXPECT_EQ(s.Best(), s.summary.value("score", -1)) << "giving up records the best score";
                 EXPECT_GT(s.Best(), 0);
             }}});
    ASSERT_FALSE(HasFailure());

    // Stars earned in play by the built-in player: enough for a continue and a theme.
    const Snapshot earned = Earn(kContinueCost + kThemePrice, 10);
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(earned.FinishedTargets(), 1) << "ten minutes of good play finish the first target";
    ASSERT_GE(earned.StartWith(), 1) << "the next game opens with the set of the last target reached";
    const int bestBefore = earned.Best();

    // Lose again, buy the continue for 30 stars, pause, go home.
    int offerCoins = -1;
    int continues = -1;
    RunLeg("continue",
           {{"home",
             [&](const Snapshot& s) {
                 ExpectScreens(s, home);
                 EXPECT_EQ(s.Coins(), earned.Coins());
             }},
            {"game-ready",
             [&](const Snapshot& s) {
                 ExpectScreens(s, game);
                 EXPECT_EQ(s.summary.value("ballsInPlay", -1), BallsOfSet(earned.StartWith()));
             }},
            {"continue-offer",
             [&](const Snapshot& s) {
                 ExpectScreens(s, gameContinue);
                 EXPECT_EQ(s.summary.value("ballsInPlay", -1), 0);
                 offerCoins = s.Coins();
                 continues = s.Count("continue");
                 EXPECT_GE(offerCoins, kContinueCost);
             }},
            {"continued",
             [&](const Snapshot& s) {
                 ExpectScreens(s, game);
                 EXPECT_EQ(s.Coins(), offerCoins - kContinueCost);
                 EXPECT_EQ(s.summary.value("ballsInPlay", -1), 20) << "the same game goes on with 20 new balls";
                 EXPECT_EQ(s.summary.value("games", -1), 1);
                 EXPECT_EQ(s.Count("continue"), continues + 1);
             }},
            {"paused",
             [&](const Snapshot& s) {
                 ExpectScreens(s, gamePause);
                 EXPECT_EQ(s.Coins(), offerCoins - kContinueCost);
             }},
            {"back-home", [&](const Snapshot& s) {
                 ExpectScreens(s, home);
                 EXPECT_EQ(s.Best(), std::max(bestBefore, s.summary.value("score", -1)));
             }}});
    ASSERT_FALSE(HasFailure());

    // The challenge screen: choose the set before the one in use, play with it; then the theme
    // shop: buy with enough stars, fail with too few.
    int setInUse = -1;
    int shopCoins = -1;
    RunLeg("challenge-theme",
           {{"home", [&](const Snapshot& s) { ExpectScreens(s, home); }},
            {"challenge",
             [&](const Snapshot& s) {
                 ExpectScreens(s, json::array({"UITipChallenge"}));
                 setInUse = s.StartWith();
                 EXPECT_GE(setInUse, 1);
             }},
            {"set-chosen",
             [&](const Snapshot& s) {
                 ExpectScreens(s, json::array({"UITipChallenge"}));
                 EXPECT_EQ(s.StartWith(), setInUse - 1) << "an unlocked set is saved as soon as it is chosen";
             }},
            {"game-with-set",
             [&](const Snapshot& s) {
                 ExpectScreens(s, game);
                 EXPECT_EQ(s.summary.value("ballsInPlay", -1), BallsOfSet(setInUse - 1));
             }},
            {"paused", [&](const Snapshot& s) { ExpectScreens(s, gamePause); }},
            {"back-home", [&](const Snapshot& s) { ExpectScreens(s, home); }},
            {"themes",
             [&](const Snapshot& s) {
                 ExpectScreens(s, json::array({"UITheme"}));
                 EXPECT_EQ(s.Themes(), json::array({2, 0, 0}));
                 shopCoins = s.Coins();
                 EXPECT_GE(shopCoins, kThemePrice);
                 EXPECT_LT(shopCoins, 2 * kThemePrice) << "the second purchase must find too few stars";
             }},
            {"theme-bought",
             [&](const Snapshot& s) {
                 ExpectScreens(s, json::array({"UITheme"}));
                 EXPECT_EQ(s.Coins(), shopCoins - kThemePrice);
                 EXPECT_EQ(s.Themes(), json::array({1, 2, 0})) << "a bought theme is owned and in use";
             }},
            {"too-few-stars", [&](const Snapshot& s) {
                 ExpectScreens(s, json::array({"UITheme"}));
                 EXPECT_EQ(s.Coins(), shopCoins - kThemePrice) << "nothing is taken";
                 EXPECT_EQ(s.Themes(), json::array({1, 2, 0})) << "the third theme stays locked";
             }}});
}

TEST_F(Journey, BackKeyOffersToQuitOnlyOnTheHomeScreenAndOpensOnePauseInAGame)
{
    const json home = json::array({"UIHome"});
    const json game = json::array({"UIGame"});
    const json gamePause = json::array({"UIGame", "UIPause"});
    RunLeg("back-key",
           {{"home", [&](const Snapshot& s) { ExpectScreens(s, home); }},
            {"quit", [&](const Snapshot& s) { ExpectScreens(s, json::array({"UIHome", "UIQuitWindow"})); }},
            {"stayed", [&](const Snapshot& s) { ExpectScreens(s, home); }},
            {"option", [&](const Snapshot& s) { ExpectScreens(s, json::array({"UIHome", "UIOption"})); }},
            {"option-closed", [&](const Snapshot& s) { ExpectScreens(s, home); }}, // the key closed it, no quit offer
            {"game", [&](const Snapshot& s) { ExpectScreens(s, game); }},
            {"paused", [&](const Snapshot& s) { ExpectScreens(s, gamePause); }}, // exactly one pause over the game
            {"pause-closed", [&](const Snapshot& s) { ExpectScreens(s, game); }},
            {"paused-again", [&](const Snapshot& s) { ExpectScreens(s, gamePause); }}});
}

} // namespace
