// The field holds every ball: balls in flight, at any speed and from any corner, stay between
// the walls and above the dead-zone floor, and lost balls stay in the dead-zone trap however
// hard the board works over it.
#include "gameplay/GameFixture.h"

#include "engine/TestCaseName.h"

#include <fmt/format.h>

#include <cmath>

namespace bb::test {
namespace {

// The field's inner faces in world units (UIGame template): side walls at x = -360 and +360 UI
// units, the dead-zone floor's top at y = -690, the trap's lid underneath at y = -555.
constexpr float kWallX = 3.6f;
constexpr float kFloorY = -6.9f;
constexpr float kLidY = -5.55f;

// Where a ball is: its body's position while it has one, else its object's.
Vector2 Where(const Ball& ball)
{
    if (Rigidbody2D* body = ball.GetBody())
        return body->GetPosition();
    const Vector3 p = ball.GetGameObject()->GetWorldPosition();
    return {p.x, p.y};
}

class FieldContainment : public GameFixture {
protected:
    // Steps `frames` frames; after each one every live ball of `balls` must be inside the walls
    // and above the floor (and, with `inTrap`, below the lid). The first ball found outside.
    std::string Watch(const std::vector<Ref<Ball>>& balls, int frames, bool inTrap = false)
    {
        for (int f = 0; f < frames; ++f) {
            engine.Frame();
            for (const Ref<Ball>& ref : balls) {
                const Ball* ball = ref.Get();
                if (!ball)
                    continue;
                const Vector2 p = Where(*ball);
                const bool out = std::fabs(p.x) > kWallX || p.y < kFloorY || (inTrap && p.y > kLidY);
                if (out)
                    return fmt::format("frame {}: ball at ({:.3f}, {:.3f})", f, p.x, p.y);
            }
        }
        return {};
    }
};

// A fan of launches: every combination of `angles` angles over [minAngle, maxAngle] degrees and
// `speeds` speeds over [minSpeed, maxSpeed] world units per second, all from one point. Balls in
// flight do not meet each other, so the whole fan flies at once.
struct Fan {
    const char* name;
    Vector2 from;
    float minAngle, maxAngle;
    float minSpeed, maxSpeed;
};

constexpr int kAngles = 9;
constexpr int kSpeeds = 6;

const Fan kFans[] = {
    // Up past the HUD's left side, just under the ramp's end and over the HUD's top corner: the
    // one way from the field onto the HUD's top, where nothing stood to the right.
    {"OverTheHudsTopCorner", {1.0f, 4.0f}, 74.0f, 80.0f, 3.15f, 3.45f},
    {"IntoTheCornerAboveTheHud", {1.9f, 5.0f}, 15.0f, 85.0f, 1.0f, 5.0f},
    {"IntoTheCornerAboveTheHudFast", {1.6f, 3.0f}, 40.0f, 88.0f, 4.0f, 10.0f},
    // Up the right wall under the HUD, and off the collector's side.
    {"UpTheRightWall", {3.2f, -2.0f}, 45.0f, 135.0f, 2.0f, 9.0f},
    // Up the left side, past the lane into the hopper's underside.
    {"UpTheLeftSide", {-2.9f, -3.5f}, 45.0f, 135.0f, 2.0f, 9.0f},
    // Off the board as after a run of strong bounces, into every part of the ceiling.
    {"FromTheBoardIntoTheCeiling", {0.0f, -4.6f}, 20.0f, 160.0f, 5.0f, 12.0f},
    // Straight down into the corners of the dead zone at full speed.
    {"DownIntoTheTrapsCorners", {0.0f, -4.0f}, -175.0f, -5.0f, 4.0f, 12.0f},
};

void PrintTo(const Fan& fan, std::ostream* os) { *os << fan.name; }

class FieldFan : public FieldContainment, public ::testing::WithParamInterface<Fan> {};

TEST_P(FieldFan, NoBallInFlightLeavesTheField)
{
    ASSERT_NE(Boot(), nullptr);
    const Fan& fan = GetParam();
    std::vector<Ref<Ball>> balls;
    for (int a = 0; a < kAngles; ++a)
        for (int s = 0; s < kSpeeds; ++s) {
            const float angle = (fan.minAngle + (fan.maxAngle - fan.minAngle) * a / (kAngles - 1)) * 3.14159265f / 180.0f;
            const float speed = fan.minSpeed + (fan.maxSpeed - fan.minSpeed) * s / (kSpeeds - 1);
            balls.emplace_back(Spawn({fan.from.x, fan.from.y, 0}, {std::cos(angle) * speed, std::sin(angle) * speed}));
        }
    // 20 s of game time: long enough for every ball to come down, bounce and be lost or caught.
    EXPECT_EQ(Watch(balls, 1200), "");
}

INSTANTIATE_TEST_SUITE_P(Fans, FieldFan, ::testing::ValuesIn(kFans),
                         [](const ::testing::TestParamInfo<Fan>& i) { return CaseName(i.index, i.param.name); });

// The trap full to its limit of lost balls, piled on the right where the board would meet them,
// while the board sweeps from border to border every few frames and new losses keep landing in
// the pile: every lost ball stays between the walls, on the floor and under the lid.
TEST_F(FieldContainment, AFullTrapHoldsItsBallsWhileTheBoardSweepsOverItAndNewLossesLand)
{
    ASSERT_NE(Boot(), nullptr);
    std::vector<Ref<Ball>> balls;
    auto lose = [&](int i) {
        const float x = 0.4f + 0.06f * static_cast<float>(i % 50);
        balls.emplace_back(Spawn({x, -4.9f, 0}, {(i % 3 - 1) * 2.0f, -6.0f}, 1, i % 4 == 0));
    };
    GameObject* board = game->mJumpBoard.Get();
    const float left = game->mJumpBoardLeftBorder->GetWorldPosition().x;
    const float right = game->mJumpBoardRightBorder->GetWorldPosition().x;
    board->SetWorldPosition({left, board->GetWorldPosition().y, 0}); // out of the way while the pile forms
    for (int i = 0; i < UIGame::kMaxDeadBalls; ++i) {
        lose(i);
        Frames(2);
    }
    Frames(120);
    ASSERT_EQ(game->mDeadBalls.size(), static_cast<size_t>(UIGame::kMaxDeadBalls));
    for (const Ref<Ball>& ball : game->mDeadBalls)
        EXPECT_LT(Where(*ball).y, kLidY) << "a lost ball lies over the lid";

    std::vector<Ref<Ball>> lost(game->mDeadBalls.begin(), game->mDeadBalls.end());
    for (int round = 0; round < 40; ++round) {
        for (int f = 0; f < 30; ++f) {
            Vector3 p = board->GetWorldPosition();
            p.x = (f / 5) % 2 == 0 ? right : left + (right - left) * static_cast<float>(f) / 30.0f;
            board->SetWorldPosition(p);
            const std::string outside = Watch(lost, 1, true);
            ASSERT_EQ(outside, "") << "round " << round;
        }
        lose(UIGame::kMaxDeadBalls + round);
        lost.assign(game->mDeadBalls.begin(), game->mDeadBalls.end());
    }
    EXPECT_EQ(Watch(lost, 120, true), "");
}

// Lost balls that have stopped are held still, so a new loss does not wake the whole pile; when
// the oldest is taken away (the 51st loss) the pile is let go to close the gap, then held again.
TEST_F(FieldContainment, ARestingPileIsHeldStillAndLetGoWhenTheOldestGoes)
{
    ASSERT_NE(Boot(), nullptr);
    GameObject* board = game->mJumpBoard.Get();
    board->SetWorldPosition({game->mJumpBoardLeftBorder->GetWorldPosition().x, board->GetWorldPosition().y, 0});
    auto lose = [&](int i) { Spawn({0.4f + 0.06f * static_cast<float>(i % 50), -4.9f, 0}, {0, -6.0f}, 1, false); };
    auto held = [&] {
        int n = 0;
        for (const Ref<Ball>& ball : game->mDeadBalls)
            n += ball->GetBody()->GetBodyType() == RigidbodyType2D::Static ? 1 : 0;
        return n;
    };
    for (int i = 0; i < UIGame::kMaxDeadBalls; ++i) {
        lose(i);
        Frames(2);
    }
    Frames(300);
    ASSERT_EQ(game->mDeadBalls.size(), static_cast<size_t>(UIGame::kMaxDeadBalls));
    EXPECT_EQ(held(), UIGame::kMaxDeadBalls) << "five seconds after the last loss the whole pile rests";

    lose(UIGame::kMaxDeadBalls);
    Frames(60);
    ASSERT_EQ(game->mDeadBalls.size(), static_cast<size_t>(UIGame::kMaxDeadBalls));
    EXPECT_LT(held(), UIGame::kMaxDeadBalls) << "the pile settles again once the oldest has gone";
    Frames(300);
    EXPECT_EQ(held(), UIGame::kMaxDeadBalls);
    EXPECT_EQ(Watch(std::vector<Ref<Ball>>(game->mDeadBalls.begin(), game->mDeadBalls.end()), 1, true), "");
}

// Should a ball ever get out of the field, it falls for ever and could keep its game going for
// ever: once below the field's bottom line it counts as lost (the last one ends the game), with
// a log line, and is removed; a ball already lost that gets there is removed without a word.
TEST_F(FieldContainment, ABallFarBelowTheFieldIsLostOnceAndRemoved)
{
    ASSERT_NE(Boot(), nullptr);
    game->GameGiveUp();
    Frames(1);
    game->gameGiveUp = false;
    const float bottom = Node("Field/FieldBottom")->GetWorldPosition().y;
    ASSERT_LT(bottom, kFloorY - 2.0f) << "the bottom line lies far below the dead zone";

    LogCapture log;
    Ref<Ball> inside(Spawn({-2.5f, -4.0f, 0}, {0, -1.0f}));
    Ref<Ball> outside(Spawn({1.0f, bottom + 0.1f, 0}, {0, -3.0f}));
    ASSERT_EQ(game->mPoolBalls.size(), 2u);
    Frames(UIGame::kFieldCheckFrames + 1);
    EXPECT_TRUE(outside.IsEmpty()) << "the ball below the field is removed";
    EXPECT_EQ(log.Count("UIGame: a ball left the field at (1.00, "), 1);
    ASSERT_EQ(game->mPoolBalls.size(), 1u);
    EXPECT_EQ(game->mPoolBalls.front().Get(), inside.Get());
    EXPECT_FALSE(game->IsGameOverPending()) << "another ball is still in play";

    // The other one is lost in the dead zone as usual; carried below the line it is removed
    // quietly: it counts once.
    ASSERT_LT(FramesUntil([&] { return game->mDeadBalls.size() == 1u; }, 300), 300);
    EXPECT_TRUE(game->IsGameOverPending()) << "the last ball in play was lost";
    const Vector3 p = inside->GetGameObject()->GetWorldPosition();
    inside->GetGameObject()->SetWorldPosition({p.x, bottom - 0.5f, p.z});
    Frames(UIGame::kFieldCheckFrames + 1);
    EXPECT_TRUE(inside.IsEmpty());
    EXPECT_TRUE(game->mDeadBalls.empty());
    EXPECT_EQ(log.Count("a ball left the field"), 1);
}

// The last ball in play leaving the field far below ends the game like any other loss.
TEST_F(FieldContainment, TheLastBallInPlayLeavingTheFieldEndsTheGame)
{
    ASSERT_NE(Boot(), nullptr);
    game->GameGiveUp();
    Frames(1);
    game->gameGiveUp = false;
    const float bottom = Node("Field/FieldBottom")->GetWorldPosition().y;
    Spawn({3.0f, bottom + 0.05f, 0}, {-0.5f, -2.0f});
    Frames(UIGame::kFieldCheckFrames + 1);
    EXPECT_TRUE(game->mPoolBalls.empty());
    EXPECT_TRUE(game->IsGameOverPending());
    ASSERT_LT(FramesUntil([&] { return game->GetLastGameOverFrame() != 0u; }, 120), 120) << "no game over";
}

} // namespace
} // namespace bb::test
