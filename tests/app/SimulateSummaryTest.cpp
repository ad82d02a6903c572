// The one-screen summary of a compare run, built from game records as the simulator builds it.

#include "app/SimulateRecord.h"
#include "app/SimulateReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

namespace {

// Two tables of 60 paired games whose figures differ by a few units on either side of 10, so
// the intervals of the differences run from two-digit to one-digit ends and across zero.
std::vector<bb::SimulateRecord> PairedGames()
{
    std::vector<bb::SimulateRecord> games;
    uint64_t state = 12345;
    const auto next = [&](int range) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<uint64_t>(range));
    };
    for (int i = 0; i < 60; ++i)
        for (int table = 0; table < 2; ++table) {
            bb::SimulateRecord r;
            r.index = i;
            r.table = table;
            r.seed = 1000 + static_cast<uint64_t>(i);
            r.skill = 0.5;
            r.ok = true;
            const int shift = table == 1 ? -9 : 0;
            r.timeSeconds = 100.0 + next(40) + 0.25 * next(4) + shift;
            r.score = 70 + next(30) + shift;
            r.shots = 110 + next(20);
            r.collected = 60 + next(16) + shift;
            r.lost = 55 + next(12);
            r.collectionRate = 0.45 + 0.001 * next(90);
            r.volleys = {50 + next(10) + shift, 6 + next(4), 4 + next(3), 3, 2, 0, 0, 0};
            r.coins = next(8);
            r.rankUpTouches = next(12);
            r.doubleBallTouches = 8 + next(10);
            r.coinTouches = next(6);
            r.targetIndex = 0;
            r.targetGoal = 100;
            r.targetProgress = 100;
            r.targetFinished = true;
            games.push_back(r);
        }
    return games;
}

} // namespace

// Both ends of every 95 % interval are printed at one precision ("[-11.0, -7.0]", never
// "[-11.0, -7]"), and whole-number figures whose ends are whole stay without decimals.
TEST(SimulateSummaryTest, BothEndsOfEveryIntervalHaveOnePrecision)
{
    nlohmann::ordered_json run;
    run["games"] = 60;
    run["seed"] = 7;
    run["skill"] = "0.5";
    run["tables"] = nlohmann::ordered_json::array({{{"label", "built-in tables"}}, {{"label", "other.json"}}});
    const bb::SimulateReport::Built built = bb::SimulateReport::Build(run, PairedGames(), {}, 500);
    const std::string summary = bb::SimulateReport::Summary(built.head, nullptr, "out");

    const std::regex interval(R"(\[(-?\d+(?:\.(\d+))?), (-?\d+(?:\.(\d+))?)\])");
    int seen = 0, straddling = 0;
    for (std::sregex_iterator it(summary.begin(), summary.end(), interval), end; it != end; ++it, ++seen) {
        EXPECT_EQ((*it)[2].length(), (*it)[4].length()) << it->str() << "\n" << summary;
        const double low = std::stod((*it)[1].str()), high = std::stod((*it)[3].str());
        straddling += (std::abs(low) >= 10) != (std::abs(high) >= 10);
    }
    EXPECT_GE(seen, 18) << summary;
    EXPECT_GE(straddling, 1) << "no interval runs from a two-digit to a one-digit end:\n" << summary;
    // Game time is not a whole-number figure: its interval keeps a decimal at both ends.
    EXPECT_TRUE(std::regex_search(summary, std::regex(R"(game time \(s\)[^\n]*\[-\d+\.\d, -\d+\.\d\] real)")))
        << summary;
}
