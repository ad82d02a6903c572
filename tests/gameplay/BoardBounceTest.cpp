// The player's board on the real game screen: its width, the bounce of a flying ball off it
// with real physics, the side targets, the drag, and the surfaces that take away upward speed.
#include "gameplay/GameFixture.h"

#include "gameplay/BallBounce.h"
#include "engine/TestCaseName.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

namespace bb::test {
namespace {

using BoardBounce = GameFixture;

struct WidthCase {
    int ballsInPlay;
    float width; // the scale the board settles at
};

class BoardWidth : public GameFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(BoardWidth, SettlesAtTheNumberOfBallsInPlayOverTwentyBetweenFourTenthsAndOne)
{
    ASSERT_NE(Boot(), nullptr);
    game->GameGiveUp();
    game->ReleaseBalls(GetParam().ballsInPlay, 1);
    ASSERT_EQ(game->mPoolBalls.size(), static_cast<size_t>(GetParam().ballsInPlay));
    Frames(60);
    EXPECT_NEAR(game->GetJumpBoardScale(), GetParam().width, 1e-4);
    GameObject* image = game->GetJumpBoardImage();
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->GetSizeDelta().x, 200.0f * GetParam().width, 0.02f);
    EXPECT_FLOAT_EQ(image->GetSizeDelta().y, 77.0f);
    EXPECT_NEAR(game->GetJumpBoardCollider()->GetLocalScale().x, GetParam().width, 1e-4);
    EXPECT_FLOAT_EQ(game->GetJumpBoardCollider()->GetLocalScale().y, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardWidth,
                         ::testing::Values(WidthCase{25, 1}, WidthCase{20, 1}, WidthCase{15, 0.75f},
                                           WidthCase{10, 0.5f}, WidthCase{8, 0.4f}, WidthCase{3, 0.4f}),
                         [](const ::testing::TestParamInfo<WidthCase>& i) {
                             return CaseName(i.index, fmt::format("{} balls", i.param.ballsInPlay));
                         });

TEST_F(BoardBounce, EachWidthUpdateGoesAThirdOfTheWayAndWithNoBallInPlayTheWidthStays)
{
    ASSERT_NE(Boot(), nullptr);
    game->GameGiveUp();
    game->ReleaseBalls(8, 1);
    game->SetJumpBoardScale(1);
    game->UpdateMoveTouchScale();
    EXPECT_NEAR(game->GetJumpBoardScale(), 0.8f, 1e-5);
    game->UpdateMoveTouchScale();
    EXPECT_NEAR(game->GetJumpBoardScale(), 0.66667f, 1e-4);
    EXPECT_NEAR(game->GetJumpBoardImage()->GetSizeDelta().x, 133.333f, 0.01f);

    // Every frame glides on; without balls in play the board keeps its last width.
    Frames(3);
    const float glided = game->GetJumpBoardScale();
    EXPECT_LT(glided, 0.5f);
    game->GameGiveUp();
    Frames(30);
    EXPECT_FLOAT_EQ(game->GetJumpBoardScale(), glided);
    // A new game starts at full width.
    game->StartGame();
    EXPECT_FLOAT_EQ(game->GetJumpBoardScale(), 1.0f);
}

struct BounceCase {
    float vx;       // sideways speed when the ball meets the board (right of the field's middle)
    float expected; // sideways speed it leaves with: at least 1.2, at most 3, towards the middle
                    // when it came straight
};

class BoardBounceSpeed : public GameFixture, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(BoardBounceSpeed, TheSidewaysSpeedIsMultipliedByTwoAndAHalfKeptWithinItsLimitsAndTheBallGoesBackUp)
{
    const BounceCase& c = GetParam();
    ASSERT_NE(Boot(), nullptr);
    AudioSystem::Ensure().ClearPlays();
    const Vector3 board = game->mJumpBoard->GetWorldPosition();
    Ball* ball = Spawn({board.x + 0.3f - c.vx * 0.1f, board.y + 0.5f, 0}, {c.vx, -1.5f}, 2);
    Vector2 before{};
    const int frames = FramesUntil(
        [&] {
            const Vector2 v = ball->GetBodyVelocity();
            if (v.y < 0)
                before = v;
            return v.y > 0;
        },
        60);
    ASSERT_LT(frames, 60) << "the ball did not bounce";
    const Vector2 after = ball->GetBodyVelocity();
    EXPECT_FLOAT_EQ(before.x, c.vx) << "nothing slowed the ball sideways on its way down";
    EXPECT_NEAR(after.x, c.expected, 1e-5);
    EXPECT_GT(after.y, 1.0f);
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/jump.wav"), 1);
    EXPECT_EQ(Targets().GetDataGameTarget()[0].currentAmount, 1);
    EXPECT_EQ(game->mChallengeProgressText->GetText(), "1/100");
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardBounceSpeed,
                         ::testing::Values(BounceCase{0.5f, 1.25f}, BounceCase{2, 3}, BounceCase{-1.5f, -3},
                                           BounceCase{-0.8f, -2}, BounceCase{0.2f, 1.2f}, BounceCase{0, -1.2f},
                                           BounceCase{1.2f, 3}),
                         [](const ::testing::TestParamInfo<BounceCase>& i) {
                             return CaseName(i.index, fmt::format("vx {}", i.param.vx));
                         });

struct SideCase {
    int current; // the current target
    float dx;    // where the ball meets the board, from its centre line
    int counted; // events counted for the current target
};

class BoardSideTargets : public GameFixture, public ::testing::WithParamInterface<SideCase> {};

TEST_P(BoardSideTargets, ABounceCountsForTheBounceTargetsAndForTheSideItLandsOn)
{
    const SideCase& c = GetParam();
    FinishTargetsBefore(c.current);
    ASSERT_NE(Boot(), nullptr);
    ASSERT_EQ(Targets().mCurrentTargetIndex(), c.current);
    const Vector3 board = game->mJumpBoard->GetWorldPosition();
    Ball* ball = Spawn({board.x + c.dx, board.y + 0.5f, 0}, {0, -1.5f});
    FramesUntil([&] { return ball->GetBodyVelocity().y > 0; }, 60);
    ASSERT_GT(ball->GetBodyVelocity().y, 0.0f);
    const DataGameTargetSave& target = Targets().GetDataGameTarget()[static_cast<size_t>(c.current)];
    EXPECT_EQ(target.currentAmount, c.counted);
    EXPECT_EQ(game->mChallengeProgressText->GetText(), fmt::format("{}/{}", c.counted, target.targetAmount));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardSideTargets,
                         ::testing::Values(SideCase{0, 0, 1}, SideCase{3, 0.5f, 1}, SideCase{7, -0.5f, 1},
                                           SideCase{2, 0.5f, 1}, SideCase{2, -0.5f, 0}, SideCase{2, 0, 0},
                                           SideCase{5, -0.5f, 1}, SideCase{5, 0.5f, 0}, SideCase{5, 0, 0}),
                         [](const ::testing::TestParamInfo<SideCase>& i) {
                             return CaseName(i.index, fmt::format("target {} at {}", i.param.current, i.param.dx));
                         });

// A finger (the mouse) on the board.
class BoardFinger : public GameFixture {
protected:
    void Press(Vector2 p)
    {
        engine.GetInput().QueuePointerMove(p);
        engine.GetInput().QueuePointerButton(0, true, p);
        engine.Frame();
    }
    void MoveTo(Vector2 p)
    {
        engine.GetInput().QueuePointerMove(p);
        engine.Frame();
    }
    void Release(Vector2 p)
    {
        engine.GetInput().QueuePointerButton(0, false, p);
        engine.Frame();
    }
    float BoardX() const { return game->mJumpBoard->GetWorldPosition().x; }
};

// A drag with the mouse, or with the first touch on a phone.
class BoardDrag : public BoardFinger, public ::testing::WithParamInterface<bool> {};

TEST_P(BoardDrag, TheBoardFollowsTheFingersSidewaysMovementWithinItsBorders)
{
    ASSERT_NE(Boot(), nullptr);
    if (GetParam())
        InstallPhone();
    TapGuide();
    const float y = game->mJumpBoard->GetWorldPosition().y;
    // A full board (fifty balls in play) stops where its ends meet the screen's edges.
    const auto [left, right] = game->GetJumpBoardRange();
    ASSERT_FLOAT_EQ(left, -2.6f);
    ASSERT_FLOAT_EQ(right, 2.6f);

    Press({360, 900});
    EXPECT_FLOAT_EQ(BoardX(), 0.0f);
    MoveTo({410, 900});
    EXPECT_NEAR(BoardX(), 0.5f, 1e-4);
    MoveTo({410, 600}); // up and down does nothing
    EXPECT_NEAR(BoardX(), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(game->mJumpBoard->GetWorldPosition().y, y);
    Release({410, 600});
    // Across the whole screen to the left: the board stops at its left limit, and comes back
    // at once when the finger turns, without a dead zone.
    Press({710, 600});
    MoveTo({10, 600});
    EXPECT_FLOAT_EQ(BoardX(), left);
    MoveTo({30, 600});
    EXPECT_NEAR(BoardX(), left + 0.2f, 1e-4);
    Release({30, 600});
    Press({10, 600});
    MoveTo({710, 600});
    EXPECT_FLOAT_EQ(BoardX(), right);
    Release({710, 600});
    EXPECT_EQ(game->mBeginTouchPosition, (Vector3{0, 0, 0}));
    // A new drag starts from where the finger is put down, not from the old one.
    Press({200, 500});
    MoveTo({150, 500});
    EXPECT_NEAR(BoardX(), right - 0.5f, 1e-4);
    Release({150, 500});
}

struct EdgeCase {
    int ballsInPlay; // sets the board's width
    float limit;     // the farthest its centre goes either way (world x)
};

class BoardEdge : public BoardFinger, public ::testing::WithParamInterface<EdgeCase> {};

// However far the finger goes, the board's picture stays on the screen; a narrow board still
// goes as far as the borders, under the walls.
TEST_P(BoardEdge, TheBoardNeverLeavesTheScreenAndANarrowOneStillReachesTheBorders)
{
    ASSERT_NE(Boot(), nullptr);
    game->GameGiveUp();
    game->ReleaseBalls(GetParam().ballsInPlay, 1);
    game->ReadyToPaly();
    Frames(60); // the width settles
    GameObject* image = game->GetJumpBoardImage();
    ASSERT_NE(image, nullptr);
    auto edges = [&] {
        const float centre = image->GetWorldPosition().x * 100.0f;
        const float half = 0.5f * image->GetSizeDelta().x;
        return std::pair<float, float>{centre - half, centre + half};
    };
    Press({700, 600});
    for (int x = 650; x >= 0; x -= 50)
        MoveTo({static_cast<float>(x), 600});
    Release({0, 600});
    EXPECT_NEAR(BoardX(), -GetParam().limit, 1e-4);
    EXPECT_GE(edges().first, -360.01f) << "the left end is on the screen";
    Press({20, 600});
    for (int x = 70; x <= 720; x += 50)
        MoveTo({static_cast<float>(x), 600});
    Release({720, 600});
    EXPECT_NEAR(BoardX(), GetParam().limit, 1e-4);
    EXPECT_LE(edges().second, 360.01f) << "the right end is on the screen";
}

INSTANTIATE_TEST_SUITE_P(Widths, BoardEdge,
                         ::testing::Values(EdgeCase{30, 2.6f}, EdgeCase{14, 2.9f}, EdgeCase{8, 3.0f}, EdgeCase{3, 3.0f}),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) {
                             return CaseName(i.index, fmt::format("{} balls", i.param.ballsInPlay));
                         });

// A board at the screen's edge that widens (balls come into play) moves in with its width.
TEST_F(BoardBounce, ABoardThatWidensAtTheEdgeMovesInWithIt)
{
    ASSERT_NE(Boot(), nullptr);
    game->GameGiveUp();
    game->ReleaseBalls(3, 1);
    Frames(60);
    Vector3 p = game->mJumpBoard->GetWorldPosition();
    p.x = -3.0f;
    game->mJumpBoard->SetWorldPosition(p);
    game->ReleaseBalls(30, 1);
    Frames(60);
    EXPECT_NEAR(game->GetJumpBoardScale(), 1.0f, 1e-3);
    EXPECT_NEAR(game->mJumpBoard->GetWorldPosition().x, -2.6f, 1e-3);
}

TEST_P(BoardDrag, ADragBegunWhileTheGuideIsShownMovesTheBoardByTheWholeDistanceOnceItIsGone)
{
    ASSERT_NE(Boot(), nullptr);
    if (GetParam())
        InstallPhone();
    ASSERT_TRUE(game->mDragGuide->ActiveSelf());
    Press({360, 1000}); // above the guide
    MoveTo({400, 1000});
    MoveTo({440, 1000});
    EXPECT_FLOAT_EQ(BoardX(), 0.0f);
    game->ReadyToPaly();
    MoveTo({460, 1000});
    EXPECT_NEAR(BoardX(), 1.0f, 1e-4);
    MoveTo({470, 1000});
    EXPECT_NEAR(BoardX(), 1.1f, 1e-4);
    Release({470, 1000});
}

TEST_P(BoardDrag, TheBoardMovesEvenWhileAPopupIsOpen)
{
    ASSERT_NE(Boot(), nullptr);
    if (GetParam())
        InstallPhone();
    TapGuide();
    game->GamePause();
    Frames(30);
    ASSERT_TRUE(game->gamePause);
    Press({360, 200});
    MoveTo({300, 200});
    EXPECT_NEAR(BoardX(), -0.6f, 1e-4);
    Release({300, 200});
}

INSTANTIATE_TEST_SUITE_P(Input, BoardDrag, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Touch" : "Mouse"; });

// A wall of the field that carries the bounce handler, where the test puts it.
class BounceSurface : public GameFixture {
protected:
    GameObject* MakeWall()
    {
        GameObject* wall = GameObject::Create("BounceWall", Node("Field"));
        wall->SetLocalPosition({100, 150, 0}); // world (1, 1.5)
        auto* box = wall->AddComponent<BoxCollider2D>();
        box->SetSize({20, 200});
        box->SetMaterial(PhysicsMaterial2D::Load("Materials/Bouncy")); // no friction
        wall->AddComponent<BallBounce>();
        return wall;
    }
    // Throws a ball at the wall's left face; the velocity one frame before and right after the
    // contact (the frame its trail goes out).
    std::pair<Vector2, Vector2> Hit(Vector2 velocity)
    {
        Ball* ball = Spawn({0.45f, 1.5f, 0}, velocity);
        Vector2 before = ball->GetBodyVelocity();
        const int frames = FramesUntil(
            [&] {
                if (!ball->mTrail->IsEnabled())
                    return true;
                before = ball->GetBodyVelocity();
                return false;
            },
            60);
        EXPECT_LT(frames, 60) << "the ball did not reach the wall";
        return {before, ball->GetBodyVelocity()};
    }
};

TEST_F(BounceSurface, ABallMovingUpLosesItsUpwardSpeedAndKeepsItsSidewaysBounce)
{
    ASSERT_NE(Boot(), nullptr);
    MakeWall();
    const auto [before, after] = Hit({2.5f, 1.0f});
    ASSERT_GT(before.y, 0.0f);
    EXPECT_LT(after.x, 0.0f) << "the wall sent it back";
    EXPECT_FLOAT_EQ(after.y, 0.0f);
}

TEST_F(BounceSurface, ABallMovingDownKeepsItsVelocity)
{
    ASSERT_NE(Boot(), nullptr);
    MakeWall();
    const auto [before, after] = Hit({2.5f, -0.5f});
    EXPECT_LT(after.x, 0.0f);
    EXPECT_NEAR(after.y, before.y - 2.0f / 60.0f, 1e-4) << "one step of gravity, nothing else";
}

} // namespace
} // namespace bb::test
