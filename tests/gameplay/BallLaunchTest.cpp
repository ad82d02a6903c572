// Launching and supply on the real game screen: the velocity of a launch, volleys and their
// timing, refused shots, the supply's pace and the lane's capacity.
#include "gameplay/GameFixture.h"

#include "gameplay/TestUIGame.h"

#include "engine/TestCaseName.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"

#include <fmt/format.h>

#include <cmath>

namespace bb::test {
namespace {

struct VelocityCase {
    float angle, speed;
    Vector2 expected;
};

class Velocity : public ::testing::TestWithParam<VelocityCase> {};

TEST_P(Velocity, AngleInDegreesAndSpeedMakeAVelocity)
{
    const VelocityCase& c = GetParam();
    const Vector2 v = UIGame::GetVelocity(c.angle, c.speed);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4);
    EXPECT_NEAR(v.y, c.expected.y, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Velocity,
                         ::testing::Values(VelocityCase{45, 2.5f, {1.7678f, 1.7678f}}, VelocityCase{90, 4, {0, 4}},
                                           VelocityCase{0, 3, {3, 0}}, VelocityCase{30, 2, {1.7321f, 1}},
                                           VelocityCase{60, 5.1f, {2.55f, 4.4167f}}, VelocityCase{270, 1, {0, -1}},
                                           VelocityCase{180, 2, {-2, 0}}),
                         [](const ::testing::TestParamInfo<VelocityCase>& i) {
                             return CaseName(i.index, fmt::format("{} degrees at {}", i.param.angle, i.param.speed));
                         });

// One shot as the test saw it at the end of the frame it was fired in.
struct Shot {
    uint64_t frame;
    Ball* ball;
    Vector3 position;
    Vector2 velocity;
    bool flying;  // on LayerFlyBall with its body and trail
    bool inLane;  // still listed in the lane
    bool inPlay;  // listed among the balls in play
};

class BallLaunch : public GameFixture {
protected:
    // Steps `frames` frames and notes every ball fired (the newest entries of mFlyBalls).
    std::vector<Shot> Record(int frames)
    {
        std::vector<Shot> shots;
        int seen = game->mShootTimes;
        for (int i = 0; i < frames; ++i) {
            engine.Frame();
            if (game->mShootTimes == seen)
                continue;
            EXPECT_EQ(game->mShootTimes, seen + 1) << "at most one shot a frame";
            seen = game->mShootTimes;
            Ball* ball = game->mFlyBalls.back().Get();
            const bool flying = ball->GetGameObject()->GetLayer() == LayerManager::Instance()->LayerFlyBall &&
                                ball->GetBody() != nullptr && ball->mTrail->IsEnabled();
            shots.push_back({Time::FrameCount(), ball, ball->GetGameObject()->GetWorldPosition(), ball->GetBodyVelocity(),
                             flying, Contains(game->mBalls, ball), Contains(game->mPoolBalls, ball)});
        }
        return shots;
    }
    static std::vector<int> Gaps(const std::vector<Shot>& shots)
    {
        std::vector<int> gaps;
        for (size_t i = 1; i < shots.size(); ++i)
            gaps.push_back(static_cast<int>(shots[i].frame - shots[i - 1].frame));
        return gaps;
    }
};

TEST_F(BallLaunch, AVolleyOfThreeFiresOneBallEveryFifteenHundredthsOfASecondWithOneVelocity)
{
    Online(kOneSecondPause, kTripleUp);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    WaitFullLane();
    const uint64_t full = Time::FrameCount();
    const std::vector<Shot> shots = Record(200);
    ASSERT_GE(shots.size(), 6u);
    // The first volley begins half a second after the lane is full; its first ball leaves
    // 0.15 s after the volley begins.
    EXPECT_NEAR(static_cast<double>(shots[0].frame - full), 30.0 + 9.0, 1.0);
    // Three balls 9 frames apart, then the one-second pause and the next volley's first wait.
    const std::vector<int> gaps = Gaps(shots);
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 5), (std::vector<int>{9, 9, 60 + 9, 9, 9}));

    const Vector3 muzzle = game->mBallShooter->GetMuzzlePosition();
    const Vector2 expected = UIGame::GetVelocity(90, 1);
    for (const Shot& shot : std::vector<Shot>(shots.begin(), shots.begin() + 6)) {
        EXPECT_NEAR(shot.position.x, muzzle.x, 1e-4);
        EXPECT_NEAR(shot.position.y, muzzle.y, 1e-4);
        EXPECT_FLOAT_EQ(shot.velocity.x, expected.x);
        EXPECT_FLOAT_EQ(shot.velocity.y, expected.y);
        EXPECT_TRUE(shot.flying);
        EXPECT_FALSE(shot.inLane);
        EXPECT_TRUE(shot.inPlay);
    }
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/shoot.wav"), game->mShootTimes);
}

TEST_F(BallLaunch, ThePauseBetweenVolleysIsTheStrategysDelayAtThatMomentAndStopsAtItsFloor)
{
    // 0.75 s after the first request's step, then 0.5 s (the floor) once the second queue of
    // five volleys has been drawn; single balls straight down.
    Online("shoot_delay=1/0.5/-0.25", kSingleDown);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    WaitFullLane();
    const std::vector<Shot> shots = Record(900);
    ASSERT_GE(shots.size(), 11u);
    const std::vector<int> gaps = Gaps(shots);
    // Volleys 1..5 are followed by 0.75 s, volleys 6.. by 0.5 s; every ball 0.15 s into its volley.
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 10),
              (std::vector<int>{54, 54, 54, 54, 54, 39, 39, 39, 39, 39}));
    EXPECT_FLOAT_EQ(Tables().delay, 0.5f);
}

TEST_F(BallLaunch, AVolleyDrawnAfterABallWasLostIsCutToOneBall)
{
    // The volleys go straight up and fall back past the lane into the dead zone.
    Online(kOneSecondPause, kTripleUp);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    WaitFullLane();
    const std::vector<Shot> shots = Record(400);
    const std::vector<int> gaps = Gaps(shots);
    ASSERT_GE(gaps.size(), 7u);
    // Volleys 1 and 2 (drawn before any loss) have three balls; the first loss comes after the
    // second draw, so volley 3 has a single ball, and so on while balls keep being lost.
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 7), (std::vector<int>{9, 9, 69, 9, 9, 69, 69}));
    EXPECT_FALSE(game->mDeadBalls.empty());
}

TEST_F(BallLaunch, OnlyTheVolleyDrawnRightAfterALossIsCutAndFullVolleysFollowWhileNothingMoreIsLost)
{
    // Volleys of three aimed into the collector, so that none of their balls is lost; the only
    // loss of the game is a ball dropped into the dead zone during the first volley's pause.
    Online(kOneSecondPause, "ball=3/1/1/1/0;shoot=60/1/4.3/4.3/4.3/4.3/100/100/0");
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    WaitFullLane();
    std::vector<Shot> shots = Record(70);
    ASSERT_EQ(shots.size(), 3u) << "the first volley";
    const Vector3 deadZone = Node("Field/DeadZone")->GetWorldPosition();
    Spawn({deadZone.x, deadZone.y + 0.45f, 0}, {0, -2});
    FramesUntil([&] { return !game->mDeadBalls.empty(); }, 30);
    ASSERT_EQ(game->mDeadBalls.size(), 1u);
    ASSERT_EQ(game->mShootTimes, 3) << "the ball was lost before the second volley was drawn";
    const std::vector<Shot> later = Record(600);
    shots.insert(shots.end(), later.begin(), later.end());
    const std::vector<int> gaps = Gaps(shots);
    ASSERT_GE(gaps.size(), 9u);
    // Volley 2 is a single ball; volleys 3 and 4 have their three again.
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 9), (std::vector<int>{9, 9, 69, 69, 9, 9, 69, 9, 9}));
    EXPECT_EQ(game->mDeadBalls.size(), 1u) << "a volley's ball was lost after all";
    EXPECT_GT(game->mScore, 0) << "the volleys reached the collector";
}

TEST_F(BallLaunch, ShotsAreRefusedWhilePausedAndTheVolleysAreUsedUpMeanwhile)
{
    Online(kOneSecondPause, kTripleUp);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    WaitFullLane();
    game->GamePause();
    // The whole first volley (0.5 s + 3 x 0.15 s) passes while the pause pop-up is open.
    Frames(30 + 27 + 5);
    ASSERT_TRUE(game->gamePause);
    EXPECT_EQ(game->mShootTimes, 0);
    EXPECT_EQ(game->mBalls.size(), 17u);
    control->uiPause->ContinueGame();
    FramesUntil([&] { return !game->gamePause; }, 60);
    const uint64_t resumed = Time::FrameCount();
    const std::vector<Shot> shots = Record(200);
    ASSERT_GE(shots.size(), 3u);
    // Nothing is made up for: the next shot is the second volley's first ball.
    EXPECT_NEAR(static_cast<double>(shots[0].frame - resumed), 60.0 + 9.0 - 5.0, 1.0);
    EXPECT_EQ(Gaps(shots)[0], 9);
}

TEST_F(BallLaunch, TheFrontBallIsFiredOnlyOnceItIsReadyAtTheFrontOfTheLane)
{
    ASSERT_NE(Boot(), nullptr);
    const Vector2 v = UIGame::GetVelocity(45, 3);
    // An empty lane: nothing to fire.
    ASSERT_TRUE(game->mBalls.empty());
    game->ShootBall(v);
    EXPECT_EQ(game->mShootTimes, 0);
    // The first ball rolls along the lane; until it reaches the front it is not fired, even
    // with more balls behind it.
    FramesUntil([&] { return game->mBalls.size() >= 3u; }, 300);
    ASSERT_GE(game->mBalls.size(), 3u);
    Ball* front = game->mBalls.front().Get();
    ASSERT_FALSE(front->GetBallState());
    game->ShootBall(v);
    EXPECT_EQ(game->mShootTimes, 0);
    EXPECT_EQ(game->mBalls.front().Get(), front);
    FramesUntil([&] { return front->GetBallState(); }, 120);
    ASSERT_TRUE(front->GetBallState());
    const size_t lane = game->mBalls.size();
    game->ShootBall(v);
    EXPECT_EQ(game->mShootTimes, 1);
    EXPECT_EQ(game->mBalls.size(), lane - 1);
    EXPECT_TRUE(Contains(game->mFlyBalls, front));
    EXPECT_EQ(front->GetBodyVelocity(), v);
    EXPECT_TRUE(front->GetBallState()) << "shooting does not clear the ready flag";
}

TEST_F(BallLaunch, ACopyFiredFromTheLaneIsAnOrdinaryBallAgain)
{
    ASSERT_NE(Boot(), nullptr);
    WaitFullLane();
    Ball* front = game->mBalls.front().Get();
    front->isCopy = true; // a copy that was collected and came back through the funnel
    game->ShootBall(UIGame::GetVelocity(60, 2));
    ASSERT_EQ(game->mShootTimes, 1);
    EXPECT_FALSE(front->isCopy);
}

TEST_F(BallLaunch, TheSupplyRollsOneBallInEveryTenthOfASecondAndAFrameUpToSeventeen)
{
    ASSERT_NE(Boot(), nullptr);
    std::vector<uint64_t> entries;
    size_t lane = game->mBalls.size();
    size_t most = lane;
    for (int i = 0; i < 600; ++i) {
        engine.Frame();
        if (game->mBalls.size() > lane)
            entries.push_back(Time::FrameCount());
        EXPECT_LE(game->mBalls.size(), lane + 1) << "one ball at a time";
        lane = game->mBalls.size();
        most = std::max(most, lane);
    }
    EXPECT_EQ(most, 17u);
    ASSERT_EQ(entries.size(), 17u);
    int fastest = 1000;
    for (size_t i = 1; i < entries.size(); ++i)
        fastest = std::min(fastest, static_cast<int>(entries[i] - entries[i - 1]));
    EXPECT_EQ(fastest, 7) << "0.1 s for the hand-over plus one frame";
    // Full: the filter holds the next ball and keeps it.
    ASSERT_NE(game->mBallFilter->GetBall(), nullptr);
    Ball* held = game->mBallFilter->GetBall();
    Frames(60);
    EXPECT_EQ(game->mBalls.size(), 17u);
    EXPECT_EQ(game->mBallFilter->GetBall(), held);

    // A shot leaves 16: the held ball is rolled in at once.
    game->ShootBall(UIGame::GetVelocity(45, 3));
    ASSERT_EQ(game->mBalls.size(), 16u);
    Frames(1);
    EXPECT_EQ(game->mBalls.size(), 17u);
    EXPECT_EQ(game->mBalls.back().Get(), held);
}

TEST_F(BallLaunch, WithAsManyBallsInTheLaneAsInPlayTheSupplyTakesNothing)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    PlayUntilGameOver();
    ASSERT_TRUE(game->mPoolBalls.empty());
    ASSERT_TRUE(game->mBalls.empty());
    // A resting ball that is not in play comes to the filter.
    Ball* stray = BallsPool::Instance()->CreateOneBall();
    stray->GetGameObject()->SetWorldPosition(game->mBallFilter->GetGameObject()->GetWorldPosition());
    FramesUntil([&] { return game->mBallFilter->GetBall() == stray; }, 30);
    ASSERT_EQ(game->mBallFilter->GetBall(), stray);
    Frames(60);
    EXPECT_TRUE(game->mBalls.empty());
    EXPECT_EQ(game->mBallFilter->GetBall(), stray);
}

TEST_F(BallLaunch, AfterAContinueTheVolleysGoOnWithoutWaitingForAFullLane)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    SetCoins(30);
    TapGuide();
    PlayUntilGameOver();
    const int shotsBefore = game->mShootTimes;
    ASSERT_EQ(shotsBefore, 50);
    control->uiContinue->Continue();
    FramesUntil([&] { return !game->mPoolBalls.empty(); }, 120);
    ASSERT_EQ(game->mPoolBalls.size(), 20u);
    size_t laneAtFirstShot = 0;
    FramesUntil(
        [&] {
            laneAtFirstShot = game->mBalls.size();
            return game->mShootTimes > shotsBefore;
        },
        600);
    ASSERT_GT(game->mShootTimes, shotsBefore);
    EXPECT_LT(laneAtFirstShot, 17u) << "the first ball to reach the front is fired by the next shot";
}

// The tuning variant of the game screen: no volleys; each TestShoot fires the front ball once.
class TuningScreen : public BallLaunch {
protected:
    TuningScreen() { mGameClass = "TestUIGame"; }
};

TEST_F(TuningScreen, FiresNoVolleysAndTestShootFiresTheFrontBallAtItsAngleAndSpeed)
{
    ASSERT_NE(Boot(), nullptr);
    auto* tuning = dynamic_cast<TestUIGame*>(game);
    ASSERT_NE(tuning, nullptr);
    TapGuide();
    EXPECT_FALSE(game->mDragGuide->ActiveSelf());
    WaitFullLane();
    Frames(180);
    EXPECT_EQ(game->mShootTimes, 0);
    EXPECT_FALSE(game->ToolIsShow());

    tuning->mTestRadAndVolecity = {60, 2.5f};
    Ball* front = game->mBalls.front().Get();
    tuning->TestShoot();
    EXPECT_EQ(game->mShootTimes, 1);
    EXPECT_TRUE(Contains(game->mFlyBalls, front));
    EXPECT_NEAR(front->GetBodyVelocity().x, 1.25f, 1e-4);
    EXPECT_NEAR(front->GetBodyVelocity().y, 2.1651f, 1e-4);
    // The next ball is not at the front yet: a second shot at once is refused.
    tuning->TestShoot();
    EXPECT_EQ(game->mShootTimes, 1);
    Frames(6);
    tuning->TestShoot();
    EXPECT_EQ(game->mShootTimes, 2);
}

} // namespace
} // namespace bb::test
