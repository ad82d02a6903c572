/*
 * Checks the tables behind the volleys: how they are filled from built-in or online values, and
 * how each step moves ball weights, centre weights and the pause. ResetAllData fills the tables
 * and takes one step that leaves the pause alone. After that GetStrategyByScore steps them, pause
 * included, when the score has moved far enough, and then draws a queue. The tests read the public
 * fields of one shared instance, so online parameters have to be set before the reset that should
 * use them.
 */
#include "data/DataGameStrategy.h"

#include "data/StrategyTestFixture.h"
#include "engine/TestCaseName.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace bb {
namespace {

using StrategyTables = test::StrategyFixture;

TEST_F(StrategyTables, ResetWithoutOnlineParametersGivesTheBuiltInTablesAfterOneStep)
{
    Tables().ResetAllData();
    const DataGameStrategy& s = Tables();
    EXPECT_TRUE(s.inited);
    ASSERT_EQ(s.ballStrategy.size(), 5u);
    ASSERT_EQ(s.shootStrategy.size(), 3u);

    // Sorted by weight ascending, cumulative weights, totals.
    std::vector<int> weights, relative;
    for (const BallStrategy& b : s.ballStrategy) {
        weights.push_back(b.weight);
        relative.push_back(b.relativeWeight);
    }
    EXPECT_EQ(weights, (std::vector<int>{10, 15, 15, 15, 60}));
    // Each value adds the entry's weight to the one before: 10, 10+15=25, 40, 55, 55+60=115. The
    // last one is the total.
    EXPECT_EQ(relative, (std::vector<int>{10, 25, 40, 55, 115}));
    EXPECT_EQ(s.ballStrategy.front().ballNum, 4);
    EXPECT_EQ(s.ballStrategy.back().ballNum, 1);
    EXPECT_EQ(s.mTotalBallWeight, 115);
    EXPECT_EQ(Ball(1).weight, 60);
    EXPECT_EQ(Ball(2).weight, 15);
    EXPECT_EQ(Ball(3).weight, 15);
    EXPECT_EQ(Ball(5).weight, 15);

    EXPECT_FLOAT_EQ(s.shootStrategy[0].angle, 60);
    EXPECT_FLOAT_EQ(s.shootStrategy[1].angle, 30);
    EXPECT_FLOAT_EQ(s.shootStrategy[2].angle, 45);
    EXPECT_EQ(s.shootStrategy[0].relativeWeight, 10);
    EXPECT_EQ(s.shootStrategy[1].relativeWeight, 50);
    EXPECT_EQ(s.shootStrategy[2].relativeWeight, 100);
    EXPECT_EQ(s.mTotalShootWeight, 100);
    for (const ShootStrategy& shoot : s.shootStrategy)
        EXPECT_EQ(shoot.centerWeight, 85);
    EXPECT_FLOAT_EQ(s.shootStrategy[2].minVel, 1.7f);
    EXPECT_FLOAT_EQ(s.shootStrategy[2].maxVel, 4.3f);

    // The reset steps the tables but not the pause.
    EXPECT_FLOAT_EQ(s.delay, 1.5f);
    EXPECT_FLOAT_EQ(s.minDelay, 0.5f);
    EXPECT_FLOAT_EQ(s.incDelay, -0.1f);
    EXPECT_EQ(s.mStep, 0);
    EXPECT_EQ(s.mScore, 0);
}

// One row gives the state after that many GetStrategyByScore calls; the step inside the reset is
// not counted.
struct StepCase {
    int stepsAfterReset;
    int single;  // weight of the one-ball entry
    int four;    // weight of the four-ball entry
    int other;   // weight of the two, three and five-ball entries
    int center;  // centerWeight of every angle
    float delay; // pause between volleys
};

// The built-in tables, stepped by GetStrategyByScore with no "score_step".
const StepCase kSteps[] = {
    {1, 55, 15, 20, 80, 1.4f}, {2, 50, 20, 20, 75, 1.3f}, {8, 20, 20, 20, 45, 0.7f},
    {9, 65, 20, 20, 40, 0.6f}, {10, 60, 20, 20, 35, 0.5f}, {11, 55, 20, 20, 30, 0.5f},
    {12, 50, 20, 20, 30, 0.5f}, {19, 65, 20, 20, 30, 0.5f}, {30, 60, 20, 20, 30, 0.5f},
};

class StrategySteps : public test::StrategyFixture, public ::testing::WithParamInterface<StepCase> {};

// The one-ball weight falls by 5 a step from 60: it is 20 after 8 steps, and the ninth would give
// 15, below the floor of 20, so it wraps to 65. A full round takes ten steps, hence 65 again at
// step 19. The other ball weights rise by 5 and stop at 20, the centre weight falls by 5 from 85
// to its floor of 30, and the pause loses 0.1 a step down to 0.5.
TEST_P(StrategySteps, FollowTheWorkedExample)
{
    const StepCase& c = GetParam();
    Tables().ResetAllData();
    for (int i = 0; i < c.stepsAfterReset; ++i) {
        // Called for its step; a score of 0 is enough because mStep is 0.
        const Strategy volleys = Tables().GetStrategyByScore(0);
        EXPECT_EQ(volleys.ballsNum.size(), 5u);
    }
    EXPECT_EQ(Ball(1).weight, c.single);
    EXPECT_EQ(Ball(4).weight, c.four);
    EXPECT_EQ(Ball(2).weight, c.other);
    EXPECT_EQ(Ball(3).weight, c.other);
    EXPECT_EQ(Ball(5).weight, c.other);
    EXPECT_EQ(Tables().mTotalBallWeight, c.single + c.four + 3 * c.other);
    for (const ShootStrategy& shoot : Tables().shootStrategy)
        EXPECT_EQ(shoot.centerWeight, c.center);
    EXPECT_NEAR(Tables().delay, c.delay, 1e-5);
    EXPECT_GE(Tables().delay, Tables().minDelay);
}

INSTANTIATE_TEST_SUITE_P(Default, StrategySteps, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& p) {
                             return "Step" + std::to_string(p.param.stepsAfterReset);
                         });

// A step is due once the score is at least mStep past mScore. With 100, score 99 is held back and
// 100 steps; mScore is then 100, so 199 is only 99 ahead and waits, while 200 steps again. A held
// call changes neither weights nor pause.
TEST_F(StrategyTables, ScoreStepHoldsTheStepsBackUntilTheScoreHasAdvancedFarEnough)
{
    Online("score_step=100", "");
    Tables().ResetAllData();
    ASSERT_EQ(Tables().mStep, 100);
    Tables().GetStrategyByScore(99);
    EXPECT_EQ(Tables().mScore, 0);
    EXPECT_EQ(Ball(1).weight, 60);
    EXPECT_FLOAT_EQ(Tables().delay, 1.5f);

    Tables().GetStrategyByScore(100);
    EXPECT_EQ(Tables().mScore, 100);
    EXPECT_EQ(Ball(1).weight, 55);
    EXPECT_NEAR(Tables().delay, 1.4f, 1e-6);

    Tables().GetStrategyByScore(199);
    EXPECT_EQ(Tables().mScore, 100);
    EXPECT_EQ(Ball(1).weight, 55);
    Tables().GetStrategyByScore(200);
    EXPECT_EQ(Tables().mScore, 200);
    EXPECT_EQ(Ball(1).weight, 50);
}

struct WeightCase {
    int weight, increament, minWeight, maxWeight;
    int expected;
};

class BallWeightStep : public test::StrategyFixture, public ::testing::WithParamInterface<WeightCase> {};

// The single entry is put in the table by hand, without a reset, so just one ball step acts on it.
// Being alone, its cumulative weight and the total both equal its own weight.
TEST_P(BallWeightStep, MovesWithinItsBoundsAndWrapsToTheCeiling)
{
    const WeightCase& c = GetParam();
    BallStrategy ball;
    ball.ballNum = 1;
    ball.weight = c.weight;
    ball.increament = c.increament;
    ball.minWeight = c.minWeight;
    ball.maxWeight = c.maxWeight;
    Tables().ballStrategy = {ball};
    Tables().AdjustBallStrategy();
    EXPECT_EQ(Tables().ballStrategy[0].weight, c.expected);
    EXPECT_EQ(Tables().ballStrategy[0].relativeWeight, c.expected);
    EXPECT_EQ(Tables().mTotalBallWeight, c.expected);
}

// 20-5=15 is under the floor of 20 and becomes 65, while 25-5=20 is on the floor and stays;
// 18+5=23 is cut to 20. The last two rows would leave the int range if added plainly: the first
// must stop at its ceiling, and the second counts as below its floor and so wraps to 7.
INSTANTIATE_TEST_SUITE_P(Cases, BallWeightStep,
                         ::testing::Values(WeightCase{20, -5, 20, 65, 65},   // sinks below its floor: ceiling
                                           WeightCase{25, -5, 20, 65, 20},   // reaches its floor: stays
                                           WeightCase{18, 5, 10, 20, 20},    // capped at the ceiling
                                           WeightCase{10, 5, 10, 20, 15},    // plain rise
                                           WeightCase{0, 0, 0, 0, 0},        // zero weight stays zero
                                           WeightCase{5, 0, 10, 30, 30},     // under its floor already
                                           WeightCase{INT_MAX, 5, 0, INT_MAX, INT_MAX}, // no overflow
                                           WeightCase{INT_MIN + 1, -5, 0, 7, 7}),
                         [](const ::testing::TestParamInfo<WeightCase>& i) {
                             return bb::test::CaseName(i.index, fmt::format("weight {} step {}", i.param.weight, i.param.increament));
                         });

// Two weights of 2000000000 sum to 4000000000, past INT_MAX, so the total stops there. The
// ceilings equal the weights, which lets them survive the reset's step, and drawing from such a
// total still has to give five volleys.
TEST_F(StrategyTables, TotalsSaturateInsteadOfOverflowing)
{
    Online("", "ball=1/2000000000/0/2000000000/0,2/2000000000/0/2000000000/0;shoot=30/2000000000/1/2/3/4/50/10/0,"
               "45/2000000000/1/2/3/4/50/10/0");
    Tables().ResetAllData();
    EXPECT_EQ(Tables().mTotalBallWeight, INT_MAX);
    EXPECT_EQ(Tables().mTotalShootWeight, INT_MAX);
    EXPECT_EQ(Tables().GetStrategyByScore(0).ballsNum.size(), 5u);
}

TEST_F(StrategyTables, DelayFloorHoldsAndThereIsNoCeiling)
{
    Tables().ResetAllData();
    Tables().delay = 0.55f;
    Tables().incDelay = -0.1f;
    Tables().minDelay = 0.5f;
    Tables().AdjustStrategy(0);
    // 0.55-0.1=0.45 is under minDelay, so the pause lands on 0.5, and the next step leaves it
    // there.
    EXPECT_FLOAT_EQ(Tables().delay, 0.5f);
    Tables().AdjustStrategy(0);
    EXPECT_FLOAT_EQ(Tables().delay, 0.5f);

    Tables().delay = 1.0f;
    Tables().incDelay = 0.25f;
    Tables().AdjustStrategy(0);
    Tables().AdjustStrategy(0);
    EXPECT_FLOAT_EQ(Tables().delay, 1.5f);
}

TEST_F(StrategyTables, CenterWeightHasAFloorAndLaunchWeightsNeverChange)
{
    Online("", "ball=1/1/0/1/0;shoot=30/7/1/2/3/4/40/12/-10,45/3/1/2/3/4/5/0/20");
    Tables().ResetAllData();
    // Sorted: 45 (weight 3) then 30 (weight 7).
    const auto& shoot = Tables().shootStrategy;
    ASSERT_EQ(shoot.size(), 2u);
    EXPECT_FLOAT_EQ(shoot[0].angle, 45);
    // Angle 45 starts at 5 and rises by 20 a step: 25 in the reset, then 45 and 65. Angle 30
    // starts at 40 and falls by 10: 30, 20, and then 10, which its floor of 12 replaces.
    EXPECT_EQ(shoot[0].centerWeight, 25);
    EXPECT_EQ(shoot[1].centerWeight, 30);
    Tables().AdjustStrategy(0);
    Tables().AdjustStrategy(0);
    EXPECT_EQ(shoot[0].centerWeight, 65);
    EXPECT_EQ(shoot[1].centerWeight, 12);
    EXPECT_EQ(shoot[0].weight, 3);
    EXPECT_EQ(shoot[1].weight, 7);
    EXPECT_EQ(shoot[1].relativeWeight, 10);
}

TEST_F(StrategyTables, OnlineTablesReplaceTheDefaultWhenBothAreUsable)
{
    Online("score_step=50;shoot_delay=2.0/1.0/-0.25", "ball=2/30/0/30/0;shoot=20/10/1/2/3/4/100/0/0;ball=3/10/0/10/0");
    Tables().ResetAllData();
    // Both ball groups are taken, and sorting by weight puts count 3 (weight 10) before count 2
    // (weight 30). With a shoot group present too, no built-in entry is added.
    ASSERT_EQ(Tables().ballStrategy.size(), 2u);
    EXPECT_EQ(Tables().ballStrategy[0].ballNum, 3);
    EXPECT_EQ(Tables().ballStrategy[1].ballNum, 2);
    ASSERT_EQ(Tables().shootStrategy.size(), 1u);
    EXPECT_FLOAT_EQ(Tables().shootStrategy[0].angle, 20);
    EXPECT_EQ(Tables().mStep, 50);
    EXPECT_FLOAT_EQ(Tables().delay, 2.0f);
    EXPECT_FLOAT_EQ(Tables().minDelay, 1.0f);
    EXPECT_FLOAT_EQ(Tables().incDelay, -0.25f);
}

TEST_F(StrategyTables, OnlyOneOnlineTableGetsTheDefaultEntriesAfterItsOwn)
{
    Online("", "ball=7/10/0/10/0");
    Tables().ResetAllData();
    // One online entry plus the five built-in ones; the absent shoot table is filled with the
    // built-in three.
    ASSERT_EQ(Tables().ballStrategy.size(), 6u);
    EXPECT_EQ(Tables().shootStrategy.size(), 3u);
    EXPECT_EQ(Ball(7).weight, 10);
    EXPECT_EQ(Ball(1).weight, 60);
}

TEST_F(StrategyTables, ANewGameRereadsTheOnlineParameters)
{
    Tables().ResetAllData();
    EXPECT_EQ(Tables().ballStrategy.size(), 5u);
    Online("score_step=10", "ball=2/30/0/30/0;shoot=20/10/1/2/3/4/100/0/0");
    Tables().InitFromUmeng(); // the tables of a running game do not change
    EXPECT_EQ(Tables().ballStrategy.size(), 5u);
    // The new values reach the tables only here, where the old entries are replaced.
    Tables().ResetAllData();
    EXPECT_EQ(Tables().ballStrategy.size(), 1u);
    EXPECT_EQ(Tables().mStep, 10);
}

TEST_F(StrategyTables, VolleysAskedForBeforeAResetComeFromFreshTables)
{
    LogCapture log;
    // No reset has run, so the call has to fill the tables itself before drawing.
    const Strategy volleys = Tables().GetStrategyByScore(0);
    EXPECT_TRUE(log.Contains("Strategy asked for volleys before the game reset the tables"));
    EXPECT_TRUE(Tables().inited);
    EXPECT_EQ(volleys.ballsNum.size(), 5u);
    EXPECT_EQ(volleys.shootVelocity.size(), 5u);
}

TEST_F(StrategyTables, EveryBallStepIsLogged)
{
    // The capture starts before the reset because the logged step runs inside it.
    LogCapture log;
    Tables().ResetAllData();
    EXPECT_EQ(log.Count("AdjustBallStrategy ball num: "), 5);
    EXPECT_TRUE(log.Contains("AdjustBallStrategy ball num: 1, weight: 60, relay weight: 115"));
}

} // namespace
} // namespace bb
