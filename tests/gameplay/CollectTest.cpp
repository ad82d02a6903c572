// Collection, the return path, the lane and the funnel's filter on the real game screen.
#include "gameplay/GameFixture.h"

#include "gameplay/FlyTip.h"
#include "engine/TestCaseName.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

namespace bb::test {
namespace {

// Drives real balls through the stages of their trip and compares positions, lists and physics
// state frame by frame: scoring in the collector, the carried return, the hold in the filter and
// the queue in the lane. A test boots the scene, brings it to the stage it needs with a thrown
// ball or by waiting for the lane to fill, then steps single frames, so the number of frames
// between two checks is part of what is tested. Expected positions come from the game's own path
// functions, and PathsAreCutIntoFifthsAndNinthsOfEachSegment checks two of those paths against the
// scene's nodes.
class Collect : public GameFixture {
protected:
    // A ball dropped into the collector from just above it.
    Ball* IntoCollector(int rank, bool isDouble = false, float dx = 0)
    {
        const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
        // The start height and downward speed are chosen so that the ball arrives well within the
        // 60 frames the tests wait for it.
        return Spawn({collector.x + dx, collector.y + 0.6f, 0}, {0, -1}, rank, isDouble);
    }
    std::vector<FlyTip*> Tips() const
    {
        // Inactive objects are included, so a tip that exists but is hidden still counts.
        return game->mTipParent->GetComponentsInChildren<FlyTip>(GameObject::Inactive::Include);
    }
};

struct ScoreCase {
    int rank;
    bool isDouble;
    int points;
};

class CollectScore : public Collect, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(CollectScore, ABallInTheCollectorScoresItsRankTwiceIfDoubleAndShowsThePoints)
{
    const ScoreCase& c = GetParam();
    ASSERT_NE(Boot(), nullptr);
    AudioSystem::Ensure().ClearPlays();
    // Starting from 5 rather than 0 shows that points are added to the score, not written over it:
    // a double ball of rank 7 must give 5 + 14 = 19.
    game->mScore = 5; // points already made in this game
    Ball* ball = IntoCollector(c.rank, c.isDouble);
    FramesUntil([&] { return game->mScore != 5; }, 60);
    EXPECT_EQ(game->mScore, 5 + c.points);
    EXPECT_EQ(game->mScoreTxt->GetText(), std::to_string(5 + c.points));
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/collect.wav"), 1);
    const std::vector<FlyTip*> tips = Tips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->mTipTxt->GetText(), "+ " + std::to_string(c.points));
    // The colour follows the rank alone, so a double ball of rank 7 reads "+ 14" but keeps the
    // colour at index 6.
    EXPECT_EQ(tips[0]->mTipTxt->GetColor(), Ball::RankColors()[static_cast<size_t>(c.rank - 1)]);
    // Physics off, out of flight, still in play while it is carried back.
    Frames(1);
    EXPECT_EQ(ball->GetBody(), nullptr);
    EXPECT_FALSE(ball->GetComponent<CircleCollider2D>()->IsEnabled());
    EXPECT_FALSE(ball->mTrail->IsEnabled());
    EXPECT_FALSE(Contains(game->mFlyBalls, ball));
    EXPECT_TRUE(Contains(game->mPoolBalls, ball));
    EXPECT_EQ(ball->mRank, c.rank);
    EXPECT_EQ(ball->isDouble, c.isDouble);
}

INSTANTIATE_TEST_SUITE_P(Cases, CollectScore,
                         ::testing::Values(ScoreCase{7, false, 7}, ScoreCase{7, true, 14}, ScoreCase{3, true, 6},
                                           ScoreCase{10, false, 10}, ScoreCase{1, false, 1}, ScoreCase{10, true, 20}),
                         [](const ::testing::TestParamInfo<ScoreCase>& i) {
                             return CaseName(i.index, fmt::format("rank {}{}", i.param.rank, i.param.isDouble ? " double" : ""));
                         });

TEST_F(Collect, OnlyFlyingBallsAreCollected)
{
    ASSERT_NE(Boot(), nullptr);
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    Ball* resting = BallsPool::Instance()->CreateOneBall(); // on LayerBall, body on
    resting->GetGameObject()->SetWorldPosition({collector.x, collector.y + 0.4f, 0});
    // A scale of -1 is what makes balls fall in this game, so the ball really does drop onto the
    // collector. A zero score then means it was refused, not that it never got there.
    resting->SetGravityScale(-1);
    Frames(40);
    EXPECT_EQ(game->mScore, 0);
    EXPECT_NE(resting->GetBody(), nullptr);
}

// Each segment takes three frames and n points make n - 1 segments, so frames = 3 * (points - 1):
// six points give 15, and a single point gives 0.
struct ReturnCase {
    int points; // points of the return path
    int frames; // frames the ball is carried
};

class ReturnPath : public Collect, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnPath, TheBallIsShownAtNoughtFortyAndEightyPercentOfEachSegmentThenDropped)
{
    const ReturnCase& c = GetParam();
    ASSERT_NE(Boot(), nullptr);
    // The path may only be shortened. Growing it with resize would append empty references that
    // the path lookup could not use.
    ASSERT_GE(game->mBallsPathRightPos.size(), static_cast<size_t>(c.points));
    game->mBallsPathRightPos.resize(static_cast<size_t>(c.points));
    std::vector<Vector3> expected;
    for (int i = 0; i + 1 < c.points; ++i) {
        const std::vector<Vector3> path = game->GetCollectPath(i);
        ASSERT_EQ(path.size(), 6u);
        // A path holds the segment's ends and the four cuts between them, so indexes 0, 2 and 4
        // are 0, 40 and 80 percent. Index 5 is left out because it is the same place as index 0 of
        // the next segment.
        expected.insert(expected.end(), {path[0], path[2], path[4]});
    }
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.frames));

    Ball* ball = IntoCollector(4);
    // The wait ends on the very frame the points are counted, which is also the first carried
    // frame. An extra frame here would shift every comparison below by one.
    FramesUntil([&] { return game->mScore > 0; }, 60);
    ASSERT_EQ(game->mScore, 4);
    const int fly = LayerManager::Instance()->LayerFlyBall;
    for (int k = 0; k < c.frames; ++k) {
        const Vector3 at = ball->GetGameObject()->GetWorldPosition();
        EXPECT_NEAR(at.x, expected[static_cast<size_t>(k)].x, 1e-4) << "frame " << k;
        EXPECT_NEAR(at.y, expected[static_cast<size_t>(k)].y, 1e-4) << "frame " << k;
        EXPECT_EQ(ball->GetGameObject()->GetLayer(), fly) << "frame " << k;
        Frames(1);
        // The last pass is excepted because its Frames(1) is the step that drops the ball and
        // gives it its body back.
        if (k + 1 < c.frames) {
            EXPECT_EQ(ball->GetBody(), nullptr) << "frame " << k;
        }
    }
    // Dropped: a resting ball with its physics on, falling back into the funnel.
    EXPECT_EQ(ball->GetGameObject()->GetLayer(), LayerManager::Instance()->LayerBall);
    // With a one-point path the loop above never runs, so the body must already be there on the
    // scoring frame.
    ASSERT_NE(ball->GetBody(), nullptr);
    EXPECT_TRUE(ball->GetComponent<CircleCollider2D>()->IsEnabled());
    const float y = ball->GetGameObject()->GetWorldPosition().y;
    Frames(20);
    EXPECT_NE(ball->GetBody(), nullptr);
    EXPECT_LT(ball->GetGameObject()->GetWorldPosition().y, y - 0.05f) << "it falls under gravity";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReturnPath,
                         ::testing::Values(ReturnCase{6, 15}, ReturnCase{5, 12}, ReturnCase{2, 3}, ReturnCase{1, 0}),
                         [](const ::testing::TestParamInfo<ReturnCase>& i) {
                             return CaseName(i.index, fmt::format("{} points", i.param.points));
                         });

TEST_F(Collect, PathsAreCutIntoFifthsAndNinthsOfEachSegment)
{
    ASSERT_NE(Boot(), nullptr);
    // A path point's position is that of the node's first child, not of the node itself.
    auto point = [](const Ref<GameObject>& node) { return node->GetChild(0)->GetWorldPosition(); };
    const Vector3 r0 = point(game->mBallsPathRightPos[1]), r1 = point(game->mBallsPathRightPos[2]);
    const std::vector<Vector3> collect = game->GetCollectPath(1);
    ASSERT_EQ(collect.size(), 6u);
    for (int k = 0; k <= 5; ++k) {
        EXPECT_NEAR(collect[static_cast<size_t>(k)].x, r0.x + (r1.x - r0.x) / 5 * static_cast<float>(k), 1e-5);
        EXPECT_NEAR(collect[static_cast<size_t>(k)].y, r0.y + (r1.y - r0.y) / 5 * static_cast<float>(k), 1e-5);
    }
    // Eighteen points make seventeen segments, so 16 is the last valid index for GetRollPath.
    ASSERT_EQ(game->mBallsPathLeftPos.size(), 18u);
    const Vector3 l0 = point(game->mBallsPathLeftPos[16]), l1 = point(game->mBallsPathLeftPos[17]);
    const std::vector<Vector3> roll = game->GetRollPath(16);
    ASSERT_EQ(roll.size(), 10u);
    for (int k = 0; k <= 9; ++k) {
        EXPECT_NEAR(roll[static_cast<size_t>(k)].x, l0.x + (l1.x - l0.x) / 9 * static_cast<float>(k), 1e-5);
        EXPECT_NEAR(roll[static_cast<size_t>(k)].y, l0.y + (l1.y - l0.y) / 9 * static_cast<float>(k), 1e-5);
    }
    EXPECT_NEAR(roll.back().y, l1.y, 1e-5);
}

TEST_F(Collect, ABallEnteringAnEmptyLaneTravelsSeventeenSegmentsInEightyFiveFramesAndTheRestQueueBehindIt)
{
    ASSERT_NE(Boot(), nullptr);
    FramesUntil([&] { return !game->mBalls.empty(); }, 300);
    // Exactly one ball means it has just entered an empty lane, so frame 0 below is its first
    // position.
    ASSERT_EQ(game->mBalls.size(), 1u);
    Ball* first = game->mBalls.front().Get();
    for (int k = 0; k < 85; ++k) {
        // Five frames per segment, showing every second ninth. Frame 7 is segment 1 at index 4,
        // four ninths along; frame 84 is segment 16 at index 8.
        const Vector3 expected = game->GetRollPath(k / 5)[static_cast<size_t>(2 * (k % 5))];
        const Vector3 at = first->GetGameObject()->GetWorldPosition();
        ASSERT_NEAR(at.x, expected.x, 1e-4) << "frame " << k;
        ASSERT_NEAR(at.y, expected.y, 1e-4) << "frame " << k;
        EXPECT_FALSE(first->GetBallState()) << "frame " << k;
        Frames(1);
    }
    EXPECT_TRUE(first->GetBallState()) << "ready at point 17";

    WaitFullLane();
    // Longer than the 85 frames of a whole trip, so even the last ball to enter has come to rest.
    Frames(90);
    ASSERT_EQ(game->mBalls.size(), 17u);
    for (int k = 0; k < 17; ++k) {
        Ball* ball = game->mBalls[static_cast<size_t>(k)].Get();
        // Queue index k rests at point 17 - k, reached through segment 16 - k.
        const Vector3 expected = game->GetRollPath(16 - k)[8];
        EXPECT_NEAR(ball->GetGameObject()->GetWorldPosition().y, expected.y, 1e-4) << "queue index " << k;
        EXPECT_EQ(ball->GetBallState(), k == 0) << "queue index " << k;
        EXPECT_EQ(game->GetBallListIndex(ball), k);
        EXPECT_FALSE(game->NeedForward(17 - k, ball));
        EXPECT_EQ(ball->GetBody(), nullptr) << "lane balls have no physics";
    }
    // Zero is also the index of the front ball, so the result alone does not tell whether a ball
    // is in the lane.
    EXPECT_EQ(game->GetBallListIndex(game->mBallFilter->GetBall()), 0) << "not in the lane";
}

TEST_F(Collect, ShootingTheFrontBallMovesTheNextOneUpInFiveFramesAndMakesItReady)
{
    ASSERT_NE(Boot(), nullptr);
    WaitFullLane();
    Frames(90);
    Ball* next = game->mBalls[1].Get();
    Ball* third = game->mBalls[2].Get();
    ASSERT_FALSE(next->GetBallState());
    game->ShootBall(UIGame::GetVelocity(45, 3));
    // The queue shifts within the shot itself, before any frame has run.
    ASSERT_EQ(game->mBalls.front().Get(), next);
    const std::vector<Vector3> segment = game->GetRollPath(16);
    for (int k = 0; k < 5; ++k) {
        Frames(1);
        // The frame is stepped before the check, so pass 0 sees the start of the segment and pass
        // 4 its index 8. Readiness comes one frame later, on the sixth.
        EXPECT_NEAR(next->GetGameObject()->GetWorldPosition().y, segment[static_cast<size_t>(2 * k)].y, 1e-4);
        EXPECT_FALSE(next->GetBallState());
    }
    Frames(1);
    EXPECT_TRUE(next->GetBallState());
    // This ball had queue index 2 and rested at the end of segment 14; now at index 1 it belongs
    // at the end of segment 15.
    EXPECT_NEAR(third->GetGameObject()->GetWorldPosition().y, game->GetRollPath(15)[8].y, 1e-4)
        << "every ball behind moved up one point";
}

TEST_F(Collect, TheFilterHoldsOneRestingBallAtItsPlaceWithItsPhysicsOff)
{
    ASSERT_NE(Boot(), nullptr);
    WaitFullLane();
    // The 17th ball is released by the filter 0.1 s after it was rolled in; the next is caught.
    FramesUntil([&] { return game->mBallFilter->GetBall() != nullptr && !Contains(game->mBalls, game->mBallFilter->GetBall()); },
                120);
    Ball* held = game->mBallFilter->GetBall();
    ASSERT_NE(held, nullptr);
    Frames(1);
    const Vector3 hold = Node("Field/Filter/HoldPos")->GetWorldPosition();
    EXPECT_NEAR(held->GetGameObject()->GetWorldPosition().x, hold.x, 1e-4);
    EXPECT_NEAR(held->GetGameObject()->GetWorldPosition().y, hold.y, 1e-4);
    EXPECT_EQ(held->GetBody(), nullptr);
    EXPECT_FALSE(held->GetComponent<CircleCollider2D>()->IsEnabled());
    EXPECT_TRUE(Contains(game->mPoolBalls, held));
    EXPECT_FALSE(Contains(game->mBalls, held));

    // A flying ball passing through is not caught.
    Spawn(hold, {0.5f, -0.5f});
    Frames(10);
    EXPECT_EQ(game->mBallFilter->GetBall(), held);

    // Let go: the next resting ball from the funnel is caught.
    game->mBallFilter->ReSetBall();
    FramesUntil([&] { return game->mBallFilter->GetBall() != nullptr; }, 120);
    Ball* second = game->mBallFilter->GetBall();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, held);

    // A held ball that is destroyed reads as empty and the filter catches again.
    GameObject::Destroy(second->GetGameObject());
    // The destruction gets a frame to take effect, so that the wait below does not end at once on
    // the destroyed ball.
    Frames(1);
    FramesUntil([&] { return game->mBallFilter->GetBall() != nullptr; }, 120);
    ASSERT_NE(game->mBallFilter->GetBall(), nullptr);
    EXPECT_NE(game->mBallFilter->GetBall(), held);
}

} // namespace
} // namespace bb::test
