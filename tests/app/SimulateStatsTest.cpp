// The simulator's statistics and records, in-process: percentiles, the bootstrap interval of a
// difference of medians, the skill mix, and the game record that shards are merged from.

#include "app/SimulateOptions.h"
#include "app/SimulateRecord.h"
#include "app/SimulateStats.h"
#include "app/Simulator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

namespace {

using bb::SimulateStats;

// The rank is p * (n - 1) in the sorted values, and a rank between two of them is interpolated.
// For {4, 1, 3, 2} at 0.5 the rank is 1.5, halfway between 2 and 3, so 2.5; for {10, 20} at 0.1 it
// is 0.1, so 11. The unsorted cases check that callers need not sort first.
TEST(SimulateStatsTest, PercentilesInterpolateBetweenOrderStatistics)
{
    struct Case {
        std::vector<double> values;
        double p;
        double expected;
    };
    const Case cases[] = {
        {{5}, 0.5, 5},
        {{3, 1, 2}, 0.5, 2},
        {{4, 1, 3, 2}, 0.5, 2.5},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0.1, 2},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0.9, 10},
        {{10, 20}, 0.1, 11},
        {{10, 20}, 0.0, 10},
        {{10, 20}, 1.0, 20},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SimulateStats::Percentile(c.values, c.p), c.expected) << c.p;
    // No values give NaN rather than 0. NaN equals nothing, itself included, so it needs isnan.
    EXPECT_TRUE(std::isnan(SimulateStats::Percentile({}, 0.5)));
}

// Makes repeatable pairs with both values between 0 and 99.9 in steps of 0.1: a remainder of 437
// becomes 43.7. The shift is added after the draw and never enters the seed chain, so calls with
// the same n and seed differ only in B, which is higher by the shift in every pair.
std::vector<std::pair<double, double>> Pairs(int n, double shift, uint64_t seed)
{
    std::vector<std::pair<double, double>> pairs;
    uint64_t s = seed;
    for (int i = 0; i < n; ++i) {
        s = SimulateStats::Mix(s, static_cast<uint64_t>(i));
        const double a = static_cast<double>(s % 1000) / 10.0;
        s = SimulateStats::Mix(s, 77);
        const double b = static_cast<double>(s % 1000) / 10.0 + shift;
        pairs.emplace_back(a, b);
    }
    return pairs;
}

TEST(SimulateStatsTest, TheBootstrapIntervalSeparatesARealShiftFromNoise)
{
    // Two samples of one distribution: the interval holds 0.
    const auto same = Pairs(400, 0, 1);
    // 2000 is the number of resamples and 9 the seed of the resampling, separate from the seed
    // that made the pairs.
    const SimulateStats::Interval noise = SimulateStats::BootstrapMedianDiff(same, 2000, 9);
    EXPECT_TRUE(noise.HoldsZero()) << noise.low << " " << noise.high;
    EXPECT_LT(noise.low, noise.diff);
    EXPECT_GT(noise.high, noise.diff);
    // The same games, every B higher by 30: the interval excludes 0 and holds the shift.
    const auto shifted = Pairs(400, 30, 1);
    const SimulateStats::Interval real = SimulateStats::BootstrapMedianDiff(shifted, 2000, 9);
    EXPECT_FALSE(real.HoldsZero());
    EXPECT_LT(real.low, 30);
    EXPECT_GT(real.high, 30);
    EXPECT_EQ(real.pairs, 400);
    // Deterministic for a seed, different for another.
    const SimulateStats::Interval again = SimulateStats::BootstrapMedianDiff(shifted, 2000, 9);
    EXPECT_EQ(again.low, real.low);
    EXPECT_EQ(again.high, real.high);
    // Only the resampling seed changes here, not the data. All seeds are fixed, so the two bounds
    // differ on every run of the test and not by luck.
    const SimulateStats::Interval other = SimulateStats::BootstrapMedianDiff(shifted, 2000, 10);
    EXPECT_NE(other.low, real.low);
    // Pairs that differ by exactly 5: every resample says 5.
    std::vector<std::pair<double, double>> exact;
    // Adding 5 to every value moves any resample's median by 5, provided A and B of a pair are
    // drawn together. Drawing them independently would widen the interval and fail here.
    for (const auto& [a, b] : same)
        exact.emplace_back(a, a + 5);
    const SimulateStats::Interval fixed = SimulateStats::BootstrapMedianDiff(exact, 500, 3);
    EXPECT_DOUBLE_EQ(fixed.diff, 5);
    EXPECT_DOUBLE_EQ(fixed.low, 5);
    EXPECT_DOUBLE_EQ(fixed.high, 5);
}

TEST(SimulateStatsTest, TheSkillMixIsDrawnPerGameInItsShares)
{
    std::string why;
    // Each entry is a skill with an optional share. Refused are a skill of 1.5, a share of 0, and
    // a list with one entry that is no number.
    EXPECT_FALSE(bb::ParseSkillMix("1.5", why));
    EXPECT_FALSE(bb::ParseSkillMix("0.5:0", why));
    EXPECT_FALSE(bb::ParseSkillMix("0.5,x", why));
    auto mix = bb::ParseSkillMix("0.2:1, 0.8:3", why);
    ASSERT_TRUE(mix) << why;
    bb::SimulateOptions o;
    o.skills = *mix;
    o.seed = 4;
    int low = 0;
    for (int64_t i = 0; i < 4000; ++i) {
        const double s = bb::Simulator::GameSkill(o, i);
        // Exact comparison is fine, as a drawn skill is one of the listed values and not a
        // computed one.
        ASSERT_TRUE(s == 0.2 || s == 0.8) << s;
        low += s < 0.5 ? 1 : 0;
        // Asking again for the same game must give the same skill, so the draw may depend on the
        // options and the index but not on earlier calls.
        ASSERT_EQ(s, bb::Simulator::GameSkill(o, i));
    }
    // Shares 1 and 3 make 4, so a quarter of the 4000 games, 1000, should get the low skill. The
    // spread of such a draw is about 27, which leaves 100 as a wide margin.
    EXPECT_NEAR(low, 1000, 100);
    // The text is written in one normal form, without the space that the input had.
    EXPECT_EQ(o.SkillText(), "0.2:1,0.8:3");
}

TEST(SimulateStatsTest, AGameRecordReadsBackAsWrittenAndAnIncompleteOneIsRefused)
{
    bb::SimulateRecord r;
    r.index = 12;
    r.table = 1;
    // Larger than 2^53, so a seed that passed through a double on the way would come back changed.
    r.seed = 987654321987654321ull;
    r.skill = 0.25;
    r.ok = true;
    r.timeSeconds = 123.4;
    r.score = 77;
    r.shots = 100;
    r.collected = 40;
    r.lost = 60;
    // Set by hand to agree with the counts above: 40 collected of 40 + 60.
    r.collectionRate = 0.4;
    r.volleys = {50, 10, 5, 0, 0, 0, 0, 1};
    r.coins = 9;
    r.rankUpTouches = 3;
    r.paidContinues = 1;
    r.targetIndex = 2;
    r.targetGoal = 100;
    r.targetProgress = 31;
    // Goes through text and back, as a record stored in a file would. Comparing the two dumps
    // covers the fields that ToJson writes, so one it left out would go unnoticed here.
    const nlohmann::json j = nlohmann::json::parse(r.ToJson().dump());
    std::string why;
    auto back = bb::SimulateRecord::FromJson(j, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->ToJson().dump(), r.ToJson().dump());

    nlohmann::json missing = j;
    // A key this test never set is still written and still required when the game is ok.
    missing.erase("tools");
    EXPECT_FALSE(bb::SimulateRecord::FromJson(missing, why));
    nlohmann::json wrongTable = j;
    wrongTable["table"] = "C";
    EXPECT_FALSE(bb::SimulateRecord::FromJson(wrongTable, why));
    // A failed game has no figures to give, so its short record is accepted without the keys that
    // an ok one must have.
    nlohmann::json failed = {{"index", 3}, {"table", "A"}, {"seed", 5}, {"skill", 0.5}, {"ok", false},
                             {"failure", "crashed"}, {"frame", 900}};
    auto f = bb::SimulateRecord::FromJson(failed, why);
    ASSERT_TRUE(f) << why;
    EXPECT_FALSE(f->ok);
    EXPECT_EQ(f->failure, "crashed");
}

} // namespace
