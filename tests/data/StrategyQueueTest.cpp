/*
 * Checks how a Strategy turns the weighted ball and launch tables into a queue of five volleys,
 * and how that queue is emptied. The tests fill the tables through the shared DataGameStrategy
 * instance, let the Strategy constructor or GetStrategyByScore draw from them, and pop one ball
 * count and one angle and speed pair per volley. The statistical tests compare the shares of many
 * pops with weight over total. ResetAllData has to come first, since it fills the tables and takes
 * one step.
 */
#include "data/Strategy.h"

#include "data/DataGameStrategy.h"
#include "data/StrategyTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace bb {
namespace {

using StrategyQueue = test::StrategyFixture;

// The weights here are cumulative: 10, 50 and 100 stand for shares of 10, 40 and 50. A draw equal
// to a bound belongs to the next entry, so 9 gives index 0 and 10 gives index 1, and a draw at or
// past the last bound falls back to the last index.
TEST(StrategySelect, TakesTheFirstEntryWhoseCumulativeWeightPassesTheDraw)
{
    std::vector<BallStrategy> sorted(3);
    sorted[0].relativeWeight = 10;
    sorted[1].relativeWeight = 50;
    sorted[2].relativeWeight = 100;
    const std::pair<int, size_t> kCases[] = {{0, 0}, {9, 0}, {10, 1}, {49, 1}, {50, 2}, {99, 2}, {100, 2}, {5000, 2}};
    for (const auto& [r, expected] : kCases)
        EXPECT_EQ(Strategy::Select(sorted, r), expected) << r;
    for (BallStrategy& entry : sorted)
        entry.relativeWeight = 0;
    EXPECT_EQ(Strategy::Select(sorted, 0), 2u) << "all weights 0: the last entry";
}

TEST_F(StrategyQueue, BallCountsPopSmallestFirstAndLaunchesHeaviestFirst)
{
    Tables().ResetAllData();
    std::map<float, int> weightOfAngle;
    for (const ShootStrategy& shoot : Tables().shootStrategy)
        weightOfAngle[shoot.angle] = shoot.weight;
    // Without at least one queue holding two different counts, the ball order check below could
    // pass on uniform queues and prove nothing.
    bool sawMixedQueue = false;
    for (int q = 0; q < 300; ++q) {
        Strategy volleys(Tables().ballStrategy, Tables().mTotalBallWeight, Tables().shootStrategy,
                         Tables().mTotalShootWeight);
        ASSERT_EQ(volleys.ballsNum.size(), 5u);
        ASSERT_EQ(volleys.shootVelocity.size(), 5u);
        std::vector<int> balls;
        std::vector<int> weights;
        while (!volleys.IsEmpty()) {
            balls.push_back(volleys.PopOneBall());
            weights.push_back(weightOfAngle.at(volleys.PopOneShoot().first));
        }
        EXPECT_TRUE(std::is_sorted(balls.begin(), balls.end()));
        // Read backwards the weights must ascend, so the heaviest angle comes out first; equal
        // weights may follow each other.
        EXPECT_TRUE(std::is_sorted(weights.rbegin(), weights.rend()));
        sawMixedQueue = sawMixedQueue || balls.front() != balls.back();
        EXPECT_TRUE(volleys.shootVelocity.empty());
    }
    EXPECT_TRUE(sawMixedQueue);
}

TEST_F(StrategyQueue, TheFirstQueueOfAGameFollowsTheWeightsOfTheBuiltInTables)
{
    Tables().ResetAllData();
    Tables().AdjustStrategy(0); // the first request's step
    // 55 for one ball, 15 for four and 20 each for two, three and five make 130; the reset alone
    // leaves 115.
    ASSERT_EQ(Tables().mTotalBallWeight, 130);
    std::map<int, int> balls;
    std::map<float, int> angles;
    int center = 0;
    constexpr int kQueues = 4000;
    for (int q = 0; q < kQueues; ++q) {
        Strategy volleys(Tables().ballStrategy, Tables().mTotalBallWeight, Tables().shootStrategy,
                         Tables().mTotalShootWeight);
        for (int v = 0; v < Strategy::MAX_PRELOAD; ++v) {
            ++balls[volleys.PopOneBall()];
            const auto [angle, speed] = volleys.PopOneShoot();
            ++angles[angle];
            // The float compare is exact, so the popped angle must be the very value held in the
            // table.
            const ShootStrategy& entry =
                *std::find_if(Tables().shootStrategy.begin(), Tables().shootStrategy.end(),
                              [a = angle](const ShootStrategy& s) { return s.angle == a; });
            ASSERT_GE(speed, entry.minVel);
            ASSERT_LE(speed, entry.maxVel);
            // The bands touch only at their bounds, so a speed strictly inside the centre band
            // came from it (a side band hits a bound with probability zero).
            if (speed > entry.minCenterVel && speed < entry.maxCenterVel)
                ++center;
        }
    }
    // With five volleys to a queue this is 20000 draws. A share near one half then has a standard
    // error of about 0.0035, so 0.015 allows roughly four of them.
    const double n = kQueues * Strategy::MAX_PRELOAD;
    EXPECT_NEAR(balls[1] / n, 55.0 / 130, 0.015);
    EXPECT_NEAR(balls[2] / n, 20.0 / 130, 0.015);
    EXPECT_NEAR(balls[3] / n, 20.0 / 130, 0.015);
    EXPECT_NEAR(balls[4] / n, 15.0 / 130, 0.015);
    EXPECT_NEAR(balls[5] / n, 20.0 / 130, 0.015);
    EXPECT_NEAR(angles[45.0f] / n, 0.5, 0.015);
    EXPECT_NEAR(angles[30.0f] / n, 0.4, 0.015);
    EXPECT_NEAR(angles[60.0f] / n, 0.1, 0.015);
    // Two steps have brought the centre weight to 80, which acts as a percentage.
    EXPECT_NEAR(center / n, 0.8, 0.015);
    EXPECT_NEAR(Tables().delay, 1.4f, 1e-6);
}

TEST_F(StrategyQueue, ZeroWeightsAlwaysTakeTheLastEntryOfTheSortedList)
{
    Online("", "ball=1/0/0/0/0,2/0/0/0/0,3/0/0/0/0;shoot=30/0/1/2/3/4/50/0/0,45/0/1/2/3/4/50/0/0");
    Tables().ResetAllData();
    // With both totals at 0 no entry can pass the draw, so the choice has to fall through to the
    // last one.
    ASSERT_EQ(Tables().mTotalBallWeight, 0);
    ASSERT_EQ(Tables().mTotalShootWeight, 0);
    for (int q = 0; q < 20; ++q) {
        Strategy volleys = Tables().GetStrategyByScore(q);
        for (int v = 0; v < Strategy::MAX_PRELOAD; ++v) {
            EXPECT_EQ(volleys.PopOneBall(), Tables().ballStrategy.back().ballNum);
            EXPECT_FLOAT_EQ(volleys.PopOneShoot().first, Tables().shootStrategy.back().angle);
        }
    }
}

struct BandCase {
    const char* name;
    int centerWeight;
    bool onlyCenter;
    bool noCenter;
};

class StrategySpeedBands : public test::StrategyFixture, public ::testing::WithParamInterface<BandCase> {};

TEST_P(StrategySpeedBands, CenterWeightDecidesHowOftenTheCentreBandIsUsed)
{
    // Bands: lower 1..3, centre 3..4, upper 4..6; the step leaves centerWeight unchanged.
    Online("", "ball=1/1/0/1/0;shoot=30/1/1/3/4/6/" + std::to_string(GetParam().centerWeight) + "/-1000/0");
    Tables().ResetAllData();
    int lower = 0, center = 0, upper = 0;
    for (int q = 0; q < 200; ++q) {
        Strategy volleys = Tables().GetStrategyByScore(0);
        while (!volleys.IsEmpty()) {
            // The count is not needed, but popping it keeps the two lists in step.
            volleys.PopOneBall();
            const float speed = volleys.PopOneShoot().second;
            ASSERT_GE(speed, 1.0f);
            ASSERT_LE(speed, 6.0f);
            if (speed < 3.0f)
                ++lower;
            else if (speed > 4.0f)
                ++upper;
            else
                ++center;
        }
    }
    if (GetParam().onlyCenter) {
        EXPECT_EQ(center, 1000);
    } else if (GetParam().noCenter) {
        EXPECT_EQ(center, 0);
        // With 1000 even draws the standard deviation is about 16, so 60 leaves almost four of
        // them.
        EXPECT_NEAR(lower, 500, 60) << "the side bands have even odds";
        EXPECT_NEAR(upper, 500, 60);
    } else {
        EXPECT_GT(center, 0);
        EXPECT_GT(lower + upper, 0);
    }
}

// Weights beyond 0 and 100 act like the limit they pass: 250 gives only centre speeds and -40
// gives none.
INSTANTIATE_TEST_SUITE_P(Cases, StrategySpeedBands,
                         ::testing::Values(BandCase{"Hundred", 100, true, false}, BandCase{"Above", 250, true, false},
                                           BandCase{"Zero", 0, false, true}, BandCase{"Negative", -40, false, true},
                                           BandCase{"Half", 50, false, false}),
                         [](const ::testing::TestParamInfo<BandCase>& p) { return std::string(p.param.name); });

TEST_F(StrategyQueue, AQueueDoesNotChangeWithLaterSteps)
{
    Tables().ResetAllData();
    Strategy volleys = Tables().GetStrategyByScore(0);
    // These are copies, so they can be held against the queue after the tables have moved on.
    const auto balls = volleys.ballsNum;
    const auto shoots = volleys.shootVelocity;
    for (int i = 0; i < 5; ++i)
        Tables().AdjustStrategy(0);
    EXPECT_EQ(volleys.ballsNum, balls);
    EXPECT_EQ(volleys.shootVelocity, shoots);
}

TEST_F(StrategyQueue, EachDrawIsLogged)
{
    Tables().ResetAllData();
    LogCapture log;
    // The call takes its own step before drawing, which is why the logged total is 130 and not the
    // 115 left by the reset.
    Tables().GetStrategyByScore(0);
    EXPECT_EQ(log.Count("Strategy FillBalls totalWeight: 130 random number: "), 5);
    EXPECT_EQ(log.Count("Strategy FillShoot selected.angle: "), 5);
}

TEST(StrategyEmpty, PoppingAnEmptyQueueIsHarmless)
{
    LogCapture log;
    Strategy none({}, 0, {}, 0);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(log.Contains("Strategy no tables to draw from"));
    EXPECT_EQ(none.PopOneBall(), 0);
    EXPECT_EQ(none.PopOneShoot(), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_TRUE(log.Contains("Strategy PopOneBall on an empty queue"));
    EXPECT_EQ(none.ToString(), "Strategy: ");

    std::vector<BallStrategy> balls(1);
    balls[0].ballNum = 2;
    // A ball entry exists, but without a shoot table nothing is drawn, because a ball count with
    // no launch to pair it with would not be a volley.
    Strategy onlyBalls(balls, 0, {}, 0);
    EXPECT_TRUE(onlyBalls.IsEmpty()) << "both lists hold one entry per volley";
    EXPECT_TRUE(onlyBalls.shootVelocity.empty());
}

} // namespace
} // namespace bb
