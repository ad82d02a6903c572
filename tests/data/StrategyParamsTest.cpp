/*
 * Feeds configured option texts into the game's strategy tables and checks that bad values are
 * logged and skipped while the tables stay usable. Each row of the table is set as the online
 * options, ResetAllData rebuilds the tables from them, and the test compares table sizes, score
 * step, pause and warnings. It then draws a full set of volleys, as a game would. The tests at the
 * end call the entry and number parsers directly.
 */
#include "data/DataGameStrategy.h"

#include "data/StrategyTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bb {
namespace {

// A valid shoot entry of nine fields, added to the ball rows so that only the ball part is at
// fault.
const std::string kOneShoot = "shoot=30/10/1.5/2.0/3.0/4.0/90/30/-5";

std::string Repeat(const std::string& piece, int times, char separator)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        // The separator goes only between pieces, because one at the end would add an empty entry
        // and upset the counts expected below.
        if (i > 0)
            text += separator;
        text += piece;
    }
    return text;
}

// The defaults are replaced only if both tables get a usable entry. One good ball entry and one
// good shoot entry give 1 and 1. If no ball entry is usable, the 5 ball defaults stay and the
// shoot entry joins its 3 defaults, giving 5 and 4; the reverse case gives 6 and 3.
struct ParamCase {
    const char* name;
    std::string startOpts;
    std::string ballOpts;
    size_t ballEntries;   // after the reset, default entries included
    size_t shootEntries;
    int step;
    float delay;
    // Only a fragment is given, so a row can check the telling part of a message without repeating
    // all of it.
    const char* logged;   // a fragment of the warning, "" = no warning at all
};

// Expected tables: the built-in one has 5 ball and 3 shoot entries.
const ParamCase kParams[] = {
    {"Nothing", "", "", 5, 3, 0, 1.5f, ""},
    {"ScoreStepLetters", "score_step=12a", "", 5, 3, 0, 1.5f, "Strategy score_step \"12a\" is not an integer"},
    {"ScoreStepBlank", "score_step= 100", "", 5, 3, 0, 1.5f, "Strategy score_step"},
    {"ScoreStepHuge", "score_step=99999999999", "", 5, 3, 0, 1.5f, "Strategy score_step"},
    {"ScoreStepEmpty", "score_step=", "", 5, 3, 0, 1.5f, "Strategy score_step"},
    {"ScoreStepLastWins", "score_step=40;score_step=x", "", 5, 3, 40, 1.5f, "Strategy score_step"},
    {"DelayTwoParts", "shoot_delay=2/1", "", 5, 3, 0, 1.5f, "Strategy shoot_delay \"2/1\" has 2 parts instead of 3"},
    {"DelayFourParts", "shoot_delay=2/1/0/0", "", 5, 3, 0, 1.5f, "has 4 parts instead of 3"},
    {"DelayLetters", "shoot_delay=2/1x/-0.1", "", 5, 3, 0, 1.5f, "is not three pauses in seconds"},
    {"DelayComma", "shoot_delay=2,5/1/-0.1", "", 5, 3, 0, 1.5f, "is not three pauses in seconds"},
    {"DelayNegative", "shoot_delay=-1/0.5/-0.1", "", 5, 3, 0, 1.5f, "is not three pauses in seconds"},
    {"DelayHuge", "shoot_delay=1e30/0.5/-0.1", "", 5, 3, 0, 1.5f, "is not three pauses in seconds"},
    {"DelayInfinite", "shoot_delay=inf/0.5/-0.1", "", 5, 3, 0, 1.5f, "is not three pauses in seconds"},
    {"DelayZeroFallsBack", "shoot_delay=0/0/0", "", 5, 3, 0, 1.5f, ""},
    {"DelayUsable", "shoot_delay=2.5/1/-0.5;foo=bar", "", 5, 3, 0, 2.5f, ""},
    {"BallFourFields", "", "ball=1/10/0/10;" + kOneShoot, 5, 4, 0, 1.5f, "Strategy skipped ball entry \"1/10/0/10\": 4 fields instead of 5"},
    {"BallSixFields", "", "ball=1/10/0/10/0/0;" + kOneShoot, 5, 4, 0, 1.5f, "6 fields instead of 5"},
    {"BallLetters", "", "ball=1/1O/0/10/0,2/10/0/10/0;" + kOneShoot, 1, 1, 0, 1.5f, "field 2 \"1O\" is not an integer"},
    {"BallDecimal", "", "ball=1/10.5/0/10/0,2/10/0/10/0;" + kOneShoot, 1, 1, 0, 1.5f, "is not an integer"},
    {"BallHugeNumber", "", "ball=1/99999999999/0/10/0,2/10/0/10/0;" + kOneShoot, 1, 1, 0, 1.5f, "is not an integer"},
    {"BallZeroBalls", "", "ball=0/10/0/10/0,2/10/0/10/0;" + kOneShoot, 1, 1, 0, 1.5f, "ball count 0 is outside 1..100"},
    {"BallTooManyBalls", "", "ball=5000/10/0/10/0,2/10/0/10/0;" + kOneShoot, 1, 1, 0, 1.5f, "ball count 5000"},
    {"BallNegativeWeight", "", "ball=1/-10/0/10/0,2/10/0/10/0;" + kOneShoot, 1, 1, 0, 1.5f, "a weight is negative"},
    {"BallEmptyValue", "", "ball=;" + kOneShoot, 5, 4, 0, 1.5f, "Strategy skipped ball entry \"\""},
    {"BallTrailingComma", "", "ball=2/10/0/10/0,;" + kOneShoot, 1, 1, 0, 1.5f, "1 fields instead of 5"},
    {"BallTwoEquals", "", "ball=2/10/0/10/0=1;" + kOneShoot, 5, 4, 0, 1.5f, ""},
    {"ShootEightFields", "", "ball=2/10/0/10/0;shoot=30/10/1/2/3/4/90/30", 6, 3, 0, 1.5f, "8 fields instead of 9"},
    {"ShootLetterInSpeed", "", "ball=2/10/0/10/0;shoot=30/10/1.a/2/3/4/90/30/-5", 6, 3, 0, 1.5f, "field 3 \"1.a\" is not a speed"},
    {"ShootDecimalAngle", "", "ball=2/10/0/10/0;shoot=30.5/10/1/2/3/4/90/30/-5", 6, 3, 0, 1.5f, "field 1 \"30.5\" is not an integer"},
    {"ShootHugeSpeed", "", "ball=2/10/0/10/0;shoot=30/10/1/2/3/1e9/90/30/-5", 6, 3, 0, 1.5f, "field 6 \"1e9\" is not a speed"},
    {"ShootNaN", "", "ball=2/10/0/10/0;shoot=30/10/nan/2/3/4/90/30/-5", 6, 3, 0, 1.5f, "is not a speed"},
    {"ShootNegativeWeight", "", "ball=2/10/0/10/0;shoot=30/-1/1/2/3/4/90/30/-5", 6, 3, 0, 1.5f, "the weight is negative"},
    {"TooLong", "", "ball=2/10/0/10/0;" + kOneShoot + std::string(20000, ';'), 5, 3, 0, 1.5f, "Strategy game_ball_opts is 200"},
    {"TooManyEntries", "", "ball=" + Repeat("2/10/0/10/0", 1000, ',') + ";" + kOneShoot, 64, 1, 0, 1.5f,
     "Strategy ball table is full (64 entries); 936 entries skipped"},
    {"ManyBadEntries", "", "ball=" + Repeat("x", 1000, ',') + ";" + kOneShoot, 5, 4, 0, 1.5f,
     "Strategy skipped 995 more ball entries"},
    {"Garbage", "\x01\xff==;;", "\xff\xfe=ball;ball\xff=;", 5, 3, 0, 1.5f, ""},
};

// Joins the strategy fixture with the row parameter; the option texts and the tables are reached
// through that fixture.
class StrategyParams : public test::StrategyFixture, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(StrategyParams, BadValuesAreLoggedAndSkippedAndTheGameStillHasUsableTables)
{
    const ParamCase& c = GetParam();
    // The options have to be in place before the reset, which is the step that reads them. The
    // capture starts in between, so it holds the lines of the reset.
    Online(c.startOpts, c.ballOpts);
    LogCapture log;
    Tables().ResetAllData();
    EXPECT_TRUE(Tables().inited);
    EXPECT_EQ(Tables().ballStrategy.size(), c.ballEntries);
    EXPECT_EQ(Tables().shootStrategy.size(), c.shootEntries);
    EXPECT_EQ(Tables().mStep, c.step);
    EXPECT_FLOAT_EQ(Tables().delay, c.delay);
    if (*c.logged) {
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    } else {
        // Lines of other levels are allowed here; only a warning would contradict an empty
        // fragment.
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_NE(line.level, LogLevel::Warn) << line.text;
    }
    // Some rows configure thousands of characters, so a message that quoted its input in full
    // would break this limit.
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_LT(line.text.size(), 300u) << "log lines stay short whatever is configured";
    // The row with 1000 bad entries must not log a line for each: five are reported singly and the
    // other 995 in one summary.
    EXPECT_LE(log.Lines().size(), 100u);

    // A game can be played with them.
    Strategy volleys = Tables().GetStrategyByScore(0);
    // One ball count and one shot are taken in each round, so the volleys must hold exactly
    // MAX_PRELOAD of both to be empty afterwards and not before.
    for (int i = 0; i < Strategy::MAX_PRELOAD; ++i) {
        const int balls = volleys.PopOneBall();
        EXPECT_GE(balls, 1);
        EXPECT_LE(balls, BallStrategy::kMaxBallNum);
        const auto [angle, speed] = volleys.PopOneShoot();
        // A speed or angle of "nan" or "inf" that got past the parser would surface here.
        EXPECT_TRUE(std::isfinite(angle));
        EXPECT_TRUE(std::isfinite(speed));
    }
    EXPECT_TRUE(volleys.IsEmpty());
    EXPECT_GE(Tables().delay, Tables().minDelay);
}

// The rows carry plain identifiers as names, so these need no conversion for googletest.
INSTANTIATE_TEST_SUITE_P(Cases, StrategyParams, ::testing::ValuesIn(kParams),
                         [](const ::testing::TestParamInfo<ParamCase>& p) { return std::string(p.param.name); });

struct EntryCase {
    const char* entry;
    bool usable;
};

TEST(StrategyEntries, ShootEntriesReadTheirFieldsInOrder)
{
    std::string error;
    // All nine values differ, so two swapped fields would be noticed. The speeds run from the
    // outer minimum over the two centre limits to the outer maximum.
    const std::optional<ShootStrategy> shoot = ShootStrategy::Parse("60/10/1.9/3.0/4.5/5.1/90/30/-5", error);
    ASSERT_TRUE(shoot) << error;
    EXPECT_FLOAT_EQ(shoot->angle, 60);
    EXPECT_EQ(shoot->weight, 10);
    EXPECT_FLOAT_EQ(shoot->minVel, 1.9f);
    EXPECT_FLOAT_EQ(shoot->minCenterVel, 3.0f);
    EXPECT_FLOAT_EQ(shoot->maxCenterVel, 4.5f);
    EXPECT_FLOAT_EQ(shoot->maxVel, 5.1f);
    EXPECT_EQ(shoot->centerWeight, 90);
    EXPECT_EQ(shoot->minCenterWeight, 30);
    EXPECT_EQ(shoot->centerWeightInceament, -5);
}

TEST(StrategyEntries, BallEntriesReadMinimumBeforeMaximum)
{
    std::string error;
    // The minimum weight 6 comes before the maximum 20, and the step at the end may be negative.
    const std::optional<BallStrategy> ball = BallStrategy::Parse("4/5/6/20/-3", error);
    ASSERT_TRUE(ball) << error;
    EXPECT_EQ(ball->ballNum, 4);
    EXPECT_EQ(ball->weight, 5);
    EXPECT_EQ(ball->minWeight, 6);
    EXPECT_EQ(ball->maxWeight, 20);
    EXPECT_EQ(ball->increament, -3);
}

TEST(StrategyEntries, NumbersAreReadStrictly)
{
    // These readers take the text exactly as it stands: a plus sign, a blank on either side or
    // trailing letters make it unusable. The lowest 32-bit number passes, while one above the
    // highest does not.
    const EntryCase kInts[] = {{"7", true},   {"-7", true},  {"0", true},  {"+7", false}, {" 7", false},
                               {"7 ", false}, {"7a", false}, {"", false},  {"0x7", false}, {"2147483648", false},
                               {"-2147483648", true}};
    for (const EntryCase& c : kInts)
        EXPECT_EQ(Strategy::ReadInt(c.entry).has_value(), c.usable) << c.entry;
    // Exponents are accepted, but 1e99 is too large for a float, and "inf" and "nan" are refused
    // although they are common spellings of float values.
    const EntryCase kDecimals[] = {{"2.5", true},  {"-0.1", true}, {"3", true},   {"1e2", true},  {"2,5", false},
                                   {"2.5.1", false}, {"", false},  {"inf", false}, {"nan", false}, {" 1", false},
                                   {"1e99", false}};
    for (const EntryCase& c : kDecimals)
        EXPECT_EQ(Strategy::ReadFloat(c.entry).has_value(), c.usable) << c.entry;
    // The tables above only tell whether a text is usable, so two values are compared as well.
    EXPECT_FLOAT_EQ(*Strategy::ReadFloat("-0.1"), -0.1f);
    EXPECT_EQ(*Strategy::ReadInt("-2147483648"), INT32_MIN);
}

} // namespace
} // namespace bb
