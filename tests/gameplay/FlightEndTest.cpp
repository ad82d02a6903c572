// Every flight ends: a ball in the air is sooner or later collected or lost, whatever the board
// does. A ball that comes down straight leaves the board sideways; one held up above the board
// and one that the board keeps bouncing in a loop of the walls count as lost.
#include "gameplay/GameFixture.h"

#include "gameplay/BallJump.h"
#include "engine/TestCaseName.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"

#include <fmt/format.h>

#include <cmath>

namespace bb::test {
namespace {

class FlightEnd : public GameFixture {
protected:
    // Boots a game and clears its field: only the balls the test spawns are in play.
    void BootEmpty()
    {
        ASSERT_NE(Boot(), nullptr);
        game->GameGiveUp();
    }
    void PutBoardAt(float x)
    {
        const auto [lo, hi] = game->GetJumpBoardRange();
        Vector3 p = game->mJumpBoard->GetWorldPosition();
        p.x = std::clamp(x, lo, hi);
        game->mJumpBoard->SetWorldPosition(p);
    }
    bool InFlight(const Ball* ball) const { return ball && Contains(game->mFlyBalls, ball); }
};

struct DropCase {
    const char* name;
    Vector2 from;   // where the ball starts, at rest (world units)
    bool isDouble;  // a double ball is larger (the one of the frozen game was)
};

class StraightDrop : public FlightEnd, public ::testing::WithParamInterface<DropCase> {};

// A ball that falls straight onto a board that stays where it is. Straight up and down it would
// come back to the same spot of the board for ever (the board gives back more speed than it
// takes, and the ceiling sends it straight down again): the game that never ended had one such
// ball running along the left wall between the board and the funnel's pocket. It leaves the
// board sideways, towards the middle, and the still board then misses it.
TEST_P(StraightDrop, LeavesTheBoardSidewaysTowardsTheMiddleAndItsFlightEnds)
{
    const DropCase& c = GetParam();
    BootEmpty();
    Ball* ball = Spawn({c.from.x, c.from.y, 0}, {0, 0}, 5, c.isDouble);
    ASSERT_NE(ball, nullptr);
    const Ref<Ball> ref(ball);
    // The board waits under the ball (it narrows meanwhile: one ball in play), then stays.
    const int toBoard = FramesUntil(
        [&] {
            PutBoardAt(c.from.x);
            return ref && ref->GetBodyVelocity().y > 0;
        },
        600);
    ASSERT_LT(toBoard, 600) << "the ball did not come down to the board";
    const float vx = ref->GetBodyVelocity().x;
    const float middle = game->GetFieldMiddleX();
    EXPECT_GE(std::fabs(vx), BallJump::kMinSideSpeed);
    EXPECT_GT(vx * (middle - c.from.x), 0.0f) << "towards the middle; vx " << vx;

    const int ends = FramesUntil([&] { return !InFlight(ref.Get()); }, 60 * 60);
    EXPECT_LT(ends, 60 * 60) << "still in the air after a minute at (" << ref->GetGameObject()->GetWorldPosition().x
                             << ", " << ref->GetGameObject()->GetWorldPosition().y << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, StraightDrop,
                         ::testing::Values(DropCase{"AlongTheLeftWallUnderThePocket", {-3.34f, 2.4f}, true},
                                           DropCase{"UnderTheHoppersSlope", {-1.8f, 2.5f}, false},
                                           DropCase{"UnderTheRamp", {0.6f, 4.0f}, false},
                                           DropCase{"NextToTheRightWall", {3.3f, -2.5f}, false}),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return CaseName(i.index, i.param.name); });

struct SlowCase {
    float vx;       // sideways speed when the ball meets the board
    float x;        // where it meets it (world x)
    float expected; // sideways speed it leaves with
};

class SlowBounce : public ::testing::TestWithParam<SlowCase> {};

// Slow balls keep their own direction at the least sideways speed; only a straight one is sent
// towards the middle (here world x 0).
TEST_P(SlowBounce, LeavesAtTheLeastSidewaysSpeed)
{
    const SlowCase& c = GetParam();
    EXPECT_FLOAT_EQ(BallJump::SideSpeedAfterBounce(c.vx, c.x, 0.0f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowBounce,
                         ::testing::Values(SlowCase{0.2f, -1.0f, 1.2f}, SlowCase{0.2f, 1.0f, 1.2f},
                                           SlowCase{-0.3f, -3.3f, -1.2f}, SlowCase{0.0f, -3.3f, 1.2f},
                                           SlowCase{0.0f, 2.0f, -1.2f}, SlowCase{0.0f, 0.0f, 1.2f},
                                           SlowCase{0.005f, 2.0f, -1.2f}, SlowCase{0.5f, 2.0f, 1.25f},
                                           SlowCase{-2.0f, 0.0f, -3.0f}),
                         [](const ::testing::TestParamInfo<SlowCase>& i) {
                             return CaseName(i.index, fmt::format("vx {} at {}", i.param.vx, i.param.x));
                         });

// A ball that lies on a ledge above the board can never come down by itself: after twenty
// seconds of play it counts as lost and is taken away. Time the game stands paused does not
// count.
TEST_F(FlightEnd, ABallHeldUpAboveTheBoardIsLostAfterTwentySecondsOfPlay)
{
    BootEmpty();
    GameObject* ledge = GameObject::Create("Ledge", Node("Field"));
    ledge->SetLocalPosition({0, 0, 0});
    auto* box = ledge->AddComponent<BoxCollider2D>();
    box->SetSize({200, 20});
    box->SetMaterial(PhysicsMaterial2D::Load("Materials/Wall"));
    game->ReleaseBalls(1, 1); // another ball in play: it drops into the funnel and waits there
    Ball* held = Spawn({0, 0.4f, 0}, {0, 0});
    ASSERT_NE(held, nullptr);
    const Ref<Ball> ref(held);

    Frames(60 * 10);
    ASSERT_TRUE(InFlight(ref.Get())) << "lost too early";
    EXPECT_NEAR(ref->GetGameObject()->GetWorldPosition().y, 0.3f, 0.02f) << "it lies on the ledge";
    // Thirty seconds of pause in the middle.
    game->GamePause();
    const int opening = FramesUntil([&] { return game->gamePause; }, 120);
    ASSERT_TRUE(game->gamePause);
    Frames(60 * 30);
    EXPECT_TRUE(InFlight(ref.Get()));
    control->uiPause->ContinueGame();
    FramesUntil([&] { return !game->gamePause; }, 120);
    ASSERT_FALSE(game->gamePause);
    const int frames = FramesUntil([&] { return !InFlight(ref.Get()); }, 60 * 20);
    EXPECT_NEAR(opening + frames, 60 * 10, 2) << "ten seconds of play left";
    Frames(1);
    EXPECT_TRUE(ref.IsEmpty()) << "taken away";
    EXPECT_FALSE(Contains(game->mPoolBalls, ref.Get()));
    EXPECT_EQ(game->mPoolBalls.size(), 1u) << "the other ball is still in play";
    EXPECT_TRUE(game->mDeadBalls.empty());
}

// The board cannot steer a ball, so a ball can fall into a loop: off the board up to the right,
// against the HUD's block, across to the left wall and down onto the board again. A player who
// always catches it (here the board is put under the ball every frame) would keep it for ever;
// it counts as lost at its hundredth bounce. This loop held a game with its last ball.
TEST_F(FlightEnd, ABallThatTheBoardKeepsBouncingInALoopIsLostAtItsHundredthBounce)
{
    BootEmpty();
    Ball* ball = Spawn({-2.05f, -4.62f, 0}, {3.0f, 7.6f}, 4);
    ASSERT_NE(ball, nullptr);
    const Ref<Ball> ref(ball);
    int bounces = 0;
    float lowestApex = 1e9f;
    float apex = -1e9f;
    bool wasRising = true;
    const int limit = 60 * 60 * 10;
    int frames = 0;
    for (; frames < limit && InFlight(ref.Get()); ++frames) {
        PutBoardAt(ref->GetGameObject()->GetWorldPosition().x);
        engine.Frame();
        if (!ref)
            break;
        const Vector2 v = ref->GetBodyVelocity();
        const bool rising = v.y > 0;
        apex = std::max(apex, ref->GetGameObject()->GetWorldPosition().y);
        if (rising && !wasRising) {
            ++bounces;
            lowestApex = std::min(lowestApex, apex);
            apex = -1e9f;
        }
        wasRising = rising;
    }
    EXPECT_LT(frames, limit) << "still in the air after ten minutes";
    EXPECT_FALSE(InFlight(ref.Get()));
    EXPECT_EQ(bounces, UIGame::kMaxBoardBounces - 1) << "lost at the hundredth bounce, not before";
    EXPECT_GT(lowestApex, 3.0f) << "every bounce took it up to the HUD's block, far above the collector";
    EXPECT_TRUE(game->mPoolBalls.empty());
}

} // namespace
} // namespace bb::test
