// One game from its start to its end on the real game screen: opening sets, lost balls, the
// back key, continues, a target reached during play, giving up and the best score.
#include "gameplay/GameFixture.h"

#include "gameplay/BallDoubleBall.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/Speaker.h"
#include "device/AnalyticsAgent.h"
#include "engine/TestCaseName.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/render/Graphic.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

#include <utility>

namespace bb::test {
namespace {

using GameFlow = GameFixture;

// Runs of equal rank in release order: {count, rank} pairs.
std::vector<std::pair<int, int>> RankRuns(const std::vector<Ref<Ball>>& balls)
{
    // Neighbours are merged, not totals per rank, so the result also fixes the order: ranks 1, 1,
    // 2, 1 give {2,1}, {1,2}, {1,1}. An empty reference is counted as rank -1, which no expected
    // set contains, so it shows up as a mismatch instead of being dereferenced.
    std::vector<std::pair<int, int>> runs;
    for (const Ref<Ball>& ball : balls) {
        const int rank = ball ? ball->mRank : -1;
        if (!runs.empty() && runs.back().second == rank)
            runs.back().first += 1;
        else
            runs.emplace_back(1, rank);
    }
    return runs;
}

// One row of the opening table: the raw value stored as the start level, which may be out of
// range, and the runs RankRuns must return for the balls it releases.
struct OpeningCase {
    int startGameWith;
    std::vector<std::pair<int, int>> released; // (count, rank) in order
};

// The valid range is 0 to 10. The row for -1 repeats the set of 0, and the rows for 11 and 40
// repeat the set of 10, which is how clamping at both ends is checked. The totals differ between
// sets, from 40 to 50 balls, so a change to one set must be matched here run by run.
const OpeningCase kOpenings[] = {
    {-1, {{50, 1}}},
    {0, {{50, 1}}},
    {1, {{25, 1}, {25, 2}}},
    {2, {{20, 1}, {20, 2}, {10, 3}}},
    {3, {{15, 2}, {25, 3}, {5, 4}}},
    {4, {{20, 3}, {20, 4}}},
    {5, {{15, 3}, {20, 4}, {5, 5}}},
    {6, {{15, 3}, {15, 4}, {15, 5}}},
    {7, {{20, 4}, {25, 5}}},
    {8, {{25, 4}, {25, 5}}},
    {9, {{10, 4}, {25, 5}, {5, 6}}},
    {10, {{25, 5}, {15, 6}}},
    {11, {{25, 5}, {15, 6}}},
    {40, {{25, 5}, {15, 6}}},
};

class OpeningSets : public GameFixture, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningSets, TheChosenSetIsReleasedInOrderAndOutOfRangeValuesAreClamped)
{
    const OpeningCase& c = GetParam();
    // The level has to be stored before Boot, because the opening balls are already in mPoolBalls
    // when Boot returns.
    Targets().SetStartGameWith(c.startGameWith);
    ASSERT_NE(Boot(), nullptr);
    EXPECT_EQ(RankRuns(game->mPoolBalls), c.released);
    for (const Ref<Ball>& ball : game->mPoolBalls) {
        // A fatal check inside the loop: the lines below dereference the ball, so an empty
        // reference has to end the test here.
        ASSERT_TRUE(ball);
        EXPECT_FALSE(ball->isDouble);
        EXPECT_FALSE(ball->isCopy);
        EXPECT_EQ(ball->GetGameObject()->GetLayer(), LayerManager::Instance()->LayerBall);
    }
    EXPECT_TRUE(game->mFlyBalls.empty());
    EXPECT_TRUE(game->mDeadBalls.empty());
    // The released balls fall into the funnel and reach the lane.
    Frames(120);
    // mBalls is the lane and mPoolBalls holds what is in play. A ball that enters the lane stays
    // in the pool as well, so the same runs are expected again after two seconds of falling.
    EXPECT_FALSE(game->mBalls.empty());
    EXPECT_EQ(RankRuns(game->mPoolBalls), c.released) << "balls in play keep their release order";
}

INSTANTIATE_TEST_SUITE_P(Sets, OpeningSets, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<OpeningCase>& i) {
                             // GoogleTest accepts only unique names made of letters, digits and
                             // underscores, so the text, with its spaces and possible minus sign,
                             // goes through CaseName together with the case index.
                             return CaseName(i.index, fmt::format("start with {}", i.param.startGameWith));
                         });

TEST_F(GameFlow, AGameStartsReadyAndOnlyTheTouchOnTheGuideStartsShooting)
{
    ASSERT_NE(Boot(), nullptr);
    EXPECT_TRUE(game->mDragGuide->ActiveSelf());
    EXPECT_FALSE(game->gameGiveUp);
    EXPECT_FALSE(game->gamePause);
    EXPECT_EQ(game->mScore, 0);
    EXPECT_FLOAT_EQ(game->GetJumpBoardScale(), 1.0f);
    EXPECT_FLOAT_EQ(game->mJumpBoard->GetWorldPosition().x, 0.0f);
    // The strategy is fresh: the worked example right after a reset.
    EXPECT_FLOAT_EQ(Tables().delay, 1.5f);
    for (const ShootStrategy& shoot : Tables().shootStrategy)
        EXPECT_EQ(shoot.centerWeight, 85);

    // The lane fills, nothing is shot.
    WaitFullLane();
    // Two more seconds with the lane already full, long enough to show that a full lane by itself
    // does not start the shooting.
    Frames(120);
    EXPECT_EQ(game->mShootTimes, 0);
    EXPECT_FALSE(game->IsShootingStarted());
    EXPECT_TRUE(game->mFlyBalls.empty());

    TapGuide();
    EXPECT_FALSE(game->mDragGuide->ActiveSelf());
    EXPECT_TRUE(game->IsShootingStarted());
    // FramesUntil also returns when its frame limit runs out, so the condition is checked again
    // afterwards. The limit leaves room for the half second the shooting routine waits before its
    // first volley.
    FramesUntil([&] { return game->mShootTimes > 0; }, 120);
    EXPECT_GT(game->mShootTimes, 0);
    // The first queue of a game is drawn after two steps: the reset's and the first request's.
    EXPECT_NEAR(Tables().delay, 1.4f, 1e-5);
}

TEST_F(GameFlow, ReadyToPalyWhileAPopupIsOpenLeavesTheGuideAndFiresNothing)
{
    ASSERT_NE(Boot(), nullptr);
    WaitFullLane();
    game->GamePause();
    Frames(30);
    ASSERT_EQ(Open("UIPause"), 1);
    EXPECT_TRUE(game->gamePause);
    // Called directly, without the guide's touch, while gamePause is set. The request must be
    // dropped and not kept for later: the guide stays up and no shot follows in the next two
    // seconds.
    game->ReadyToPaly();
    Frames(120);
    EXPECT_TRUE(game->mDragGuide->ActiveSelf());
    EXPECT_FALSE(game->IsShootingStarted());
    EXPECT_EQ(game->mShootTimes, 0);

    control->uiPause->ContinueGame();
    FramesUntil([&] { return Open("UIPause") == 0; }, 120);
    ASSERT_FALSE(game->gamePause);
    // The same request made after the pop-up has closed must work, which shows that the refused
    // one left nothing behind that blocks the start.
    TapGuide();
    EXPECT_TRUE(game->IsShootingStarted());
}

TEST_F(GameFlow, APauseFreezesOnlyTheFlyingBallsAndRestoresTheirExactVelocity)
{
    ASSERT_NE(Boot(), nullptr);
    WaitFullLane();
    Ball* flying = Spawn({1.0f, 2.0f, 0}, {0.75f, 1.25f});
    // A few frames of flight make the velocity differ from the one given to Spawn, so the later
    // comparison proves that the value at the moment of the pause comes back, not the starting
    // one.
    Frames(3);
    const Vector2 before = flying->GetBodyVelocity();
    ASSERT_GT(before.y, 0.0f);

    game->GamePause();
    Frames(1);
    ASSERT_TRUE(game->gamePause);
    const Vector3 frozenAt = flying->GetGameObject()->GetWorldPosition();
    // The ball is stopped by a zero velocity, so the pause has to remember the old one for the way
    // back.
    EXPECT_EQ(flying->GetBodyVelocity(), (Vector2{0, 0}));
    // A ball shot by hand while paused is refused.
    const Ball* front = game->mBalls.front().Get();
    // The front ball of the lane is compared by pointer before and after the call, because a
    // refused shot must neither raise the counter nor take a ball out of the lane.
    game->ShootBall(UIGame::GetVelocity(45, 3));
    EXPECT_EQ(game->mShootTimes, 0);
    EXPECT_EQ(game->mBalls.front().Get(), front);
    Frames(90);
    const Vector3 still = flying->GetGameObject()->GetWorldPosition();
    EXPECT_NEAR(still.x, frozenAt.x, 1e-5);
    EXPECT_NEAR(still.y, frozenAt.y, 1e-5);

    control->uiPause->ContinueGame();
    FramesUntil([&] { return !game->gamePause; }, 120);
    ASSERT_FALSE(game->gamePause);
    // The ball goes on with the velocity it had.
    const Vector2 after = flying->GetBodyVelocity();
    // Gravity does not act along x, so that part must match exactly. The y part may already
    // include one physics step after the pause ended: 2.0 / 60 is about 0.033.
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_NEAR(after.y, before.y, 2.0f / 60.0f + 1e-5) << "at most one step of gravity since";
    ASSERT_NE(flying->GetBody(), nullptr);
    // The right velocity is not enough: with any other gravity scale the ball would leave the path
    // it was on before the pause.
    EXPECT_FLOAT_EQ(flying->GetBody()->GetGravityScale(), -1.0f);
}

TEST_F(GameFlow, TheFiftyFirstLostBallDestroysTheOldestAndTheGameGoesOn)
{
    ASSERT_NE(Boot(), nullptr);
    const Vector3 deadZone = Node("Field/DeadZone")->GetWorldPosition();
    // References are kept instead of raw pointers because they read as empty once their ball is
    // destroyed, which is what tells the first ball from the other fifty below.
    std::vector<Ref<Ball>> lost;
    for (int i = 0; i < 51; ++i) {
        // The balls are spread along the dead zone, 0.1 apart, from 3.0 left of its centre for the
        // first to 2.0 right of it for the last (-3.0 + 0.1 * 50), each falling from just above
        // it.
        Ball* ball = Spawn({deadZone.x - 3.0f + 0.1f * static_cast<float>(i), deadZone.y + 0.45f, 0}, {0, -2}, 1);
        lost.emplace_back(ball);
        FramesUntil([&] { return Contains(game->mDeadBalls, ball); }, 30);
        ASSERT_TRUE(Contains(game->mDeadBalls, ball)) << "ball " << i << " was not lost";
        EXPECT_FALSE(Contains(game->mPoolBalls, ball));
        EXPECT_FALSE(Contains(game->mFlyBalls, ball));
        EXPECT_EQ(ball->GetGameObject()->GetLayer(), LayerManager::Instance()->LayerBall);
        EXPECT_FALSE(ball->mTrail->IsEnabled());
        // The list grows with each loss up to 50 and then stays there: ball 49 makes it 50, and
        // ball 50 still leaves 50 because the oldest entry goes out.
        EXPECT_EQ(game->mDeadBalls.size(), std::min<size_t>(static_cast<size_t>(i) + 1, 50u));
        if (i == 49) {
            EXPECT_TRUE(lost.front()) << "fifty lost balls all stay";
        }
    }
    // The list is already down to size, but the references to a destroyed ball are looked at one
    // frame later, when the destruction has taken effect.
    Frames(1);
    EXPECT_EQ(game->mDeadBalls.size(), 50u);
    EXPECT_TRUE(lost.front().IsEmpty()) << "the 51st lost ball destroys the first one";
    for (size_t i = 1; i < lost.size(); ++i)
        EXPECT_TRUE(lost[i]) << "ball " << i;
    // The order of loss is kept: the oldest survivor is at the front, where the next ball to be
    // removed is taken from, and the newest is at the back.
    EXPECT_EQ(game->mDeadBalls.front().Get(), lost[1].Get());
    EXPECT_EQ(game->mDeadBalls.back().Get(), lost[50].Get());

    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/dead.wav"), 0) << "a lost ball makes no sound";

    // A ball already lost is not lost twice.
    game->CheckBallDead(lost[50].Get());
    EXPECT_EQ(game->mDeadBalls.size(), 50u);
    EXPECT_EQ(game->mDeadBalls.back().Get(), lost[50].Get());
    // The opening balls are still in play: no game over.
    EXPECT_EQ(game->mPoolBalls.size(), 50u);
    Frames(90);
    // Frame 0 stands for no game over so far. The 90 frames before it are longer than the one
    // second between the last lost ball and the game over, so a late one would be seen too.
    EXPECT_EQ(game->GetLastGameOverFrame(), 0u);
    EXPECT_FALSE(game->IsGameOverPending());
}

TEST_F(GameFlow, TheBackKeyOpensOnePausePopupAndLeavesTheKeyToAnOpenPopup)
{
    ASSERT_NE(Boot(), nullptr);
    InstallPhone();
    TapGuide();
    PressBack();
    Frames(30);
    ASSERT_EQ(Open("UIPause"), 1);
    EXPECT_TRUE(game->gamePause);
    // Asking again while it is open changes nothing.
    game->GamePause();
    Frames(2);
    EXPECT_EQ(Open("UIPause"), 1);
    // The key now goes to the pause pop-up, which closes and lets the game go on.
    PressBack();
    Frames(40);
    EXPECT_EQ(Open("UIPause"), 0);
    EXPECT_FALSE(game->gamePause);

    // Another pop-up over the game takes the key: no pause pop-up opens under it.
    control->ShowGuide();
    Frames(30);
    ASSERT_EQ(Open("UITipGuide"), 1);
    ASSERT_TRUE(game->gamePause);
    PressBack();
    // Looked at straight after the key and again 40 frames later, so a pause pop-up that opens at
    // once and one that opens as the guide closes are both caught.
    EXPECT_EQ(Open("UIPause"), 0);
    Frames(40);
    EXPECT_EQ(Open("UIPause"), 0);
}

TEST_F(GameFlow, TheLastLostBallEndsTheGameOneSecondLaterWithTheContinueOffer)
{
    // With this strategy the fired balls drain into the dead zone without scoring, so a game plays
    // itself to its end and no ball has to be placed by hand.
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    // The board is moved off centre on purpose. Otherwise the check at the end that it returns to
    // x = 0 would pass without anything having been reset.
    game->mJumpBoard->SetWorldPosition({1.5f, game->mJumpBoard->GetWorldPosition().y, 0});
    TapGuide();
    // The result is the number of frames that passed, and 6000 means that the limit was hit before
    // the pool was empty. The loop stops in the frame of the last loss, so the frame count read
    // below can serve as the start of the one-second wait.
    const int frames = FramesUntil([&] { return game->mPoolBalls.empty(); }, 6000);
    ASSERT_LT(frames, 6000);
    const uint64_t lastLost = Time::FrameCount();
    EXPECT_EQ(game->mDeadBalls.size(), 50u);
    EXPECT_TRUE(game->IsGameOverPending());
    // Sounds played during the game are forgotten here, so the count of 1 below belongs to the
    // game over alone.
    AudioSystem::Ensure().ClearPlays();

    FramesUntil([&] { return Open("UIContinue") == 1; }, 120);
    ASSERT_EQ(Open("UIContinue"), 1);
    EXPECT_NEAR(static_cast<double>(Time::FrameCount() - lastLost), 60.0, 1.0);
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/gameover.ogg"), 1);
    EXPECT_TRUE(control->uiContinue->mFreeVideoBtn->ActiveSelf()) << "the free continue is offered";
    // The two end pop-ups exclude each other: no target was reached in this game, so the continue
    // offer comes and the challenge pop-up must stay closed.
    EXPECT_EQ(Open("UITipChallengeFinish"), 0);
    // The board goes back to the middle.
    EXPECT_FLOAT_EQ(game->mJumpBoard->GetWorldPosition().x, 0.0f);
    EXPECT_TRUE(game->gamePause);
}

TEST_F(GameFlow, TwoPaidContinuesCostSixtyCoinsAndBringFortyRankOneBalls)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    // Enough for three continues at 30 coins each; two are bought, so the balance goes 100, 70,
    // 40.
    SetCoins(100);
    TapGuide();
    int released = 0;
    int shots = 0;
    for (int round = 1; round <= 2; ++round) {
        PlayUntilGameOver();
        FramesUntil([&] { return Open("UIContinue") == 1; }, 60);
        ASSERT_EQ(Open("UIContinue"), 1) << "round " << round;
        EXPECT_TRUE(control->uiContinue->mFreeVideoBtn->ActiveSelf()) << "paying keeps the free continue";
        EXPECT_GT(game->mShootTimes, shots) << "the shot counter runs through continues";
        shots = game->mShootTimes;
        control->uiContinue->Continue();
        // The 20 balls are not there when Continue returns, so the test waits until the pool fills
        // again. Stopping at the first ball is enough, as they are all released in the same frame.
        FramesUntil([&] { return !game->mPoolBalls.empty(); }, 120);
        ASSERT_EQ(game->mPoolBalls.size(), 20u);
        released += 20;
        for (const Ref<Ball>& ball : game->mPoolBalls)
            EXPECT_EQ(ball->mRank, 1);
        EXPECT_EQ(Coins(), 100 - 30 * round);
        EXPECT_EQ(game->mCoinsTxt->GetText(), std::to_string(100 - 30 * round));
        EXPECT_FALSE(game->gamePause);
    }
    EXPECT_EQ(released, 40);
    EXPECT_EQ(Coins(), 40);
    // The new balls are fired without waiting for a full lane again, and are drained too.
    PlayUntilGameOver();
    EXPECT_EQ(game->mDeadBalls.size(), 50u) << "90 balls lost, the 50 latest lie in the dead zone";
    EXPECT_EQ(game->mScore, 0);
}

TEST_F(GameFlow, TheFreeContinueIsOfferedOncePerGame)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    PlayUntilGameOver();
    ASSERT_EQ(Open("UIContinue"), 1);
    ASSERT_TRUE(control->uiContinue->mFreeVideoBtn->ActiveSelf());
    EXPECT_TRUE(game->mCanWatchVideoToContinue);
    // The rewarded video for the continue has been watched.
    MessageBus::Broadcast("GAME_CONTINUE");
    // The free continue takes the same path as the paid one and brings 20 balls, but it uses up
    // mCanWatchVideoToContinue and leaves the coins at 0.
    FramesUntil([&] { return !game->mPoolBalls.empty(); }, 120);
    ASSERT_EQ(game->mPoolBalls.size(), 20u);
    EXPECT_FALSE(game->mCanWatchVideoToContinue);
    EXPECT_EQ(Coins(), 0);

    PlayUntilGameOver();
    FramesUntil([&] { return Open("UIContinue") == 1; }, 60);
    ASSERT_EQ(Open("UIContinue"), 1);
    EXPECT_FALSE(control->uiContinue->mFreeVideoBtn->ActiveSelf()) << "no second free continue";

    // A new game offers it again.
    control->uiContinue->Retry();
    // The pool can be filled before the pause is lifted or after it, so both are awaited. The 50
    // balls checked below tell a new game from a continued one, which would have 20.
    FramesUntil([&] { return !game->mPoolBalls.empty() && !game->gamePause; }, 240);
    EXPECT_TRUE(game->mCanWatchVideoToContinue);
    EXPECT_EQ(game->mPoolBalls.size(), 50u);
}

TEST_F(GameFlow, ATargetReachedDuringPlayRaisesTheBadgeOnceAndTheGameEndsInTheChallengeFinishedPopup)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    ASSERT_EQ(Targets().mCurrentTargetIndex(), 0);
    // The first target needs 100 bounces. Counting 99 here leaves the last one to a real ball on
    // the board, so the whole way from the collision to the badge is tested.
    Count(0, 99);
    GameObject* badge = game->mChallengeFinish.Get();
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->ActiveSelf());
    TapGuide();

    // The hundredth bounce.
    const Vector3 board = game->mJumpBoard->GetWorldPosition();
    Ball* ball = Spawn({board.x + 0.2f, board.y + 0.6f, 0}, {0, -1.5f});
    FramesUntil([&] { return Targets().GetDataGameTarget()[0].finished; }, 60);
    ASSERT_TRUE(Targets().GetDataGameTarget()[0].finished);
    EXPECT_TRUE(badge->ActiveSelf());
    EXPECT_TRUE(game->mTargetFinish);
    EXPECT_EQ(game->mChallengeProgressText->GetText(), "100/100");
    // Reaching target 0 raises the start level to 1 at once, while the current index stays at 0
    // until a new game. The two must not be moved together.
    EXPECT_EQ(Targets().GetStartGameWith(), 1);
    EXPECT_EQ(Targets().mCurrentTargetIndex(), 0) << "the next target becomes current with the next game";

    // Raised once: a later bounce in the same game does not raise it again.
    badge->SetActive(false);
    ball->SetBodyVelocity({0, -1.5f});
    ball->GetGameObject()->SetWorldPosition({board.x - 0.3f, board.y + 0.6f, 0});
    Frames(30);
    EXPECT_FALSE(badge->ActiveSelf());
    // Put back up for the check after the game over, which would otherwise pass because of the
    // hiding above and not because the pop-up took the badge down.
    badge->SetActive(true);

    // Play goes on until the last ball is lost.
    Fly(ball, Node("Field/DeadZone")->GetWorldPosition(), {0, -1});
    // The game ends when no ball is left in play, and the extra ball bounces on the board. Without
    // the throw into the dead zone just above, it could keep the game going.
    PlayUntilGameOver();
    FramesUntil([&] { return Open("UITipChallengeFinish") == 1; }, 60);
    EXPECT_EQ(Open("UITipChallengeFinish"), 1);
    EXPECT_EQ(Open("UIContinue"), 0);
    EXPECT_FALSE(badge->ActiveSelf()) << "the pop-up takes over from the badge";
    EXPECT_TRUE(game->gamePause);
}

// A retry from a pop-up starts the new game straight away, without the screen's show hook: the
// badge of a target reached in the abandoned game must not stay up over the new one.
enum class RetryFrom { Pause, Continue };

// The parameter picks the pop-up the retry comes from. Each branch gets the badge up and calls
// Retry in its own way, and the checks after the branches are the same for both.
class RetryBadge : public GameFixture, public ::testing::WithParamInterface<RetryFrom> {};

TEST_P(RetryBadge, ARetryStartsTheNewGameWithoutTheBadgeOfTheLastOne)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    GameObject* badge = game->mChallengeFinish.Get();
    ASSERT_NE(badge, nullptr);
    TapGuide();
    if (GetParam() == RetryFrom::Pause) {
        // The first target reached in the middle of the game: the badge goes up.
        Count(0, 99);
        const Vector3 board = game->mJumpBoard->GetWorldPosition();
        Spawn({board.x + 0.2f, board.y + 0.6f, 0}, {0, -1.5f});
        FramesUntil([&] { return Targets().GetDataGameTarget()[0].finished; }, 60);
        ASSERT_TRUE(badge->ActiveSelf());
        game->GamePause();
        FramesUntil([&] { return Open("UIPause") == 1 && game->gamePause; }, 120);
        ASSERT_NE(control->uiPause.Get(), nullptr);
        control->uiPause->Retry();
    } else {
        // The badge up when the game ends at the continue offer.
        badge->SetActive(true);
        // The badge was set by hand and no target is finished, so the game ends at the continue
        // offer; a target really reached would lead to the challenge pop-up, which has no part in
        // this case.
        PlayUntilGameOver();
        FramesUntil([&] { return Open("UIContinue") == 1 && control->uiContinue; }, 120);
        ASSERT_NE(control->uiContinue.Get(), nullptr);
        ASSERT_TRUE(badge->ActiveSelf());
        control->uiContinue->Retry();
    }
    // The count is read after Retry was called and must still grow: the new game starts in one of
    // the following frames, not inside the call.
    const int64_t games = GameRunStats::Games();
    FramesUntil([&] { return GameRunStats::Games() > games && game->IsShow(); }, 240);
    ASSERT_GT(GameRunStats::Games(), games) << "a new game started";
    EXPECT_FALSE(badge->ActiveSelf());
    EXPECT_FALSE(game->mTargetFinish);
    // Half a second more, so that a badge raised late by something left over from the old game is
    // noticed.
    Frames(30);
    EXPECT_FALSE(badge->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, RetryBadge, ::testing::Values(RetryFrom::Pause, RetryFrom::Continue),
                         [](const ::testing::TestParamInfo<RetryFrom>& i) {
                             return i.param == RetryFrom::Pause ? "FromThePause" : "FromTheContinueOffer";
                         });

// The game's best score and challenge progress are stored as soon as its last ball is lost: a
// player who closes the game at the continue offer keeps them. Continuing the same game and
// ending it again stores them again.
TEST_F(GameFlow, TheBestScoreAndTheProgressAreStoredWhenTheGameEnds)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    // A collected ball scores its rank, here 6 points.
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 6);
    FramesUntil([&] { return game->mScore == 6; }, 60);
    ASSERT_EQ(game->mScore, 6);
    Count(0, 13);
    // Reads the stored text and not the object in memory, because the point is what would survive
    // a closed game. Parsing is told not to throw: unreadable text gives a value that is no object
    // and so -1, which cannot be mistaken for a stored best score of 0.
    auto storedBest = [] {
        const nlohmann::json user = nlohmann::json::parse(PreferenceStore::Shared().Get(DataUser::DataUserSaveName), nullptr, false);
        return user.is_object() ? user.value("bestScore", -1) : -1;
    };
    // The ladder is stored as an array with one entry per target, and entry 0 is the one Count
    // feeds in this test. As above, -1 means that there is nothing readable.
    auto storedProgress = [] {
        const nlohmann::json ladder =
            nlohmann::json::parse(PreferenceStore::Shared().Get(DataGameTarget::dataGameTargetName), nullptr, false);
        return ladder.is_array() ? ladder[0].value("currentAmount", -1) : -1;
    };
    EXPECT_EQ(storedBest(), 0) << "nothing is stored while the game is played";

    const uint64_t before = game->GetLastGameOverFrame();
    // The pending state covers the second between the last lost ball and the pop-up. Checking the
    // store inside it proves that saving does not wait for the continue offer to open.
    FramesUntil([&] { return game->IsGameOverPending(); }, 6000);
    ASSERT_TRUE(game->IsGameOverPending()) << "the last ball is lost";
    EXPECT_EQ(storedBest(), 6);
    EXPECT_EQ(storedProgress(), 13);
    FramesUntil([&] { return game->GetLastGameOverFrame() != before && Open("UIContinue") == 1; }, 120);
    ASSERT_EQ(Open("UIContinue"), 1);

    // Continued: the same game goes on and ends again, with more.
    SetCoins(30);
    // The 30 coins just set pay for exactly one continue. The score and the progress must carry
    // over, so that 6 + 3 = 9 points and 13 + 2 = 15 counts are stored at the second end.
    control->uiContinue->Continue();
    FramesUntil([&] { return !game->gamePause; }, 120);
    ASSERT_FALSE(game->gamePause);
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 3);
    FramesUntil([&] { return game->mScore == 9; }, 60);
    Count(0, 2);
    FramesUntil([&] { return game->IsGameOverPending(); }, 6000);
    ASSERT_TRUE(game->IsGameOverPending());
    EXPECT_EQ(storedBest(), 9);
    EXPECT_EQ(storedProgress(), 15);
}

// Closing the game in the middle of play (the window, a signal, the end of a run) keeps the
// game's best score and progress, as giving it up would; a game already given up saves nothing
// more.
TEST_F(GameFlow, QuittingTheApplicationStoresTheBestScoreAndTheProgressOfTheGameInPlay)
{
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 8);
    FramesUntil([&] { return game->mScore == 8; }, 60);
    ASSERT_EQ(game->mScore, 8);
    Count(0, 5);
    EXPECT_EQ(BestScore(), 0);

    // No frame runs between this call and the checks, since an application that quits may not draw
    // another one: the saving has to be finished when the call returns.
    engine.NotifyApplicationQuit();
    EXPECT_EQ(BestScore(), 8);
    const nlohmann::json ladder = nlohmann::json::parse(PreferenceStore::Shared().Get(DataGameTarget::dataGameTargetName));
    EXPECT_EQ(ladder[0]["currentAmount"], 5);
    const nlohmann::json user = nlohmann::json::parse(PreferenceStore::Shared().Get(DataUser::DataUserSaveName));
    EXPECT_EQ(user["bestScore"], 8);
}

// Everything the game's side panel draws stands inside the screen (720 units wide, centred on
// the world's origin), with the badge that shows up there only at times.
TEST_F(GameFlow, TheSidePanelStandsInsideTheScreen)
{
    ASSERT_NE(Boot(), nullptr);
    GameObject* hud = Node("Hud");
    ASSERT_NE(hud, nullptr);
    // Counts the nodes that were really measured. Without it the test would also pass if the walk
    // found nothing to measure.
    int looked = 0;
    std::vector<GameObject*> nodes{hud};
    while (!nodes.empty()) {
        GameObject* node = nodes.back();
        nodes.pop_back();
        // Children are taken whether they are active or not, so the badge is measured although it
        // is hidden at this moment.
        for (GameObject* child : node->GetChildren())
            nodes.push_back(child);
        const RectData* rect = node->FindRectData();
        if (!rect || !node->GetComponent<Graphic>() || rect->anchorMin != rect->anchorMax)
            continue; // nothing drawn, or stretched over its parent (checked with the parent)
        const RectData& r = *rect;
        // World units times 100 give screen units, and the screen reaches from -360 to 360. For
        // example, a node at x = 3.0 with a width of 100 and a scale of 0.01 has its centre at 300
        // and a half width of 50, so it spans 250 to 350 and fits.
        const float centre = node->GetWorldPosition().x * 100.0f;
        const float half = 0.5f * r.sizeDelta.x * node->GetLossyScale().x * 100.0f;
        EXPECT_GE(centre - half, -360.0f) << node->GetPath();
        EXPECT_LE(centre + half, 360.0f) << node->GetPath();
        ++looked;
    }
    EXPECT_GT(looked, 10);
}

// The pictures on the side panel (the coin, the target's picture, the "Done!" ribbon, the pause
// button) stand inside the panel's frame; the ribbon stuck out over its edges.
TEST_F(GameFlow, ThePicturesOnTheSidePanelStayInsideItsFrame)
{
    ASSERT_NE(Boot(), nullptr);
    GameObject* panel = Node("Hud/HudPanel");
    ASSERT_NE(panel, nullptr);
    constexpr float kFrame = 8.0f; // UI units of the panel's rounded frame
    auto box = [](const GameObject* node, float& left, float& right, float& bottom, float& top) {
        const Vector2 size = node->FindRectData()->sizeDelta * 0.5f;
        const Vector3 centre = node->GetWorldPosition() * 100.0f;
        const Vector3 scale = node->GetLossyScale() * 100.0f;
        left = centre.x - size.x * scale.x, right = centre.x + size.x * scale.x;
        bottom = centre.y - size.y * scale.y, top = centre.y + size.y * scale.y;
    };
    float pl = 0, pr = 0, pb = 0, pt = 0;
    box(panel, pl, pr, pb, pt);
    int looked = 0;
    for (Image* image : Node("Hud")->GetComponentsInChildren<Image>(GameObject::Inactive::Include)) {
        const GameObject* node = image->GetGameObject();
        const RectData* rect = node->FindRectData();
        if (node == panel || !rect || rect->anchorMin != rect->anchorMax || node->GetParent() != panel->GetParent())
            continue;
        float l = 0, r = 0, b = 0, t = 0;
        box(node, l, r, b, t);
        if (r < pl || l > pr || t < pb || b > pt)
            continue; // not on the panel
        ++looked;
        EXPECT_GE(l, pl + kFrame) << node->GetPath();
        EXPECT_LE(r, pr - kFrame) << node->GetPath();
    }
    EXPECT_GE(looked, 3);
}

// The game is given up with 27 points. An old best of 10 is replaced by 27, and an old best of 40
// stays.
struct GiveUpCase {
    int oldBest;
    int expectedBest;
};

class GiveUp : public GameFixture, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUp, EmptiesTheListsHidesTheToolsAndKeepsTheLargerBestScore)
{
    DataUser::Instance()->SetBestScore(GetParam().oldBest);
    ASSERT_NE(Boot(), nullptr);
    WaitFullLane();
    // 25 points: a double rank-10 ball and a rank-5 ball reach the collector.
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    // A double ball counts twice its rank: 2 * 10 = 20, and the rank-5 ball next to it brings the
    // total to 25.
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 10, true);
    Spawn({collector.x - 0.3f, collector.y + 0.6f, 0}, {0, -1}, 5);
    FramesUntil([&] { return game->mScore == 25; }, 60);
    ASSERT_EQ(game->mScore, 25);
    Count(0, 7);
    BallTool* tool = game->mTools.front().Get();
    tool->Show({20, -20, 0});
    Frames(2);
    ASSERT_TRUE(tool->GetGameObject()->ActiveSelf());
    // Balls on the move when the game is abandoned: one carried along the return path, the
    // lane moving up after a shot.
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 2);
    // The 2 points of this ball make the final score 27, the number the expected best scores rest
    // on. Waiting for the score also ensures that the ball has been collected and is on its way
    // back when the game is given up.
    FramesUntil([&] { return game->mScore == 27; }, 60);
    ASSERT_EQ(game->mScore, 27);
    // Shot by hand so that the lane has a gap and starts to move; the shooting routine is started
    // later by TapGuide.
    game->ShootBall(UIGame::GetVelocity(45, 3));
    Frames(2);
    // The references are copied because giving up empties the lists themselves. Lost balls are no
    // longer in the pool, so they are added separately.
    std::vector<Ref<Ball>> everyBall = game->mPoolBalls;
    everyBall.insert(everyBall.end(), game->mDeadBalls.begin(), game->mDeadBalls.end());
    // A ball held by the filter and not yet in the lane is the awkward case: clearing mBalls would
    // miss it, so the test waits for exactly that moment.
    FramesUntil([&] { return game->mBallFilter->GetBall() != nullptr && !Contains(game->mBalls, game->mBallFilter->GetBall()); },
                120);
    const Ref<Ball> held(game->mBallFilter->GetBall());
    ASSERT_TRUE(held) << "with the lane full the filter holds a ball";
    TapGuide(); // the shooting routine now waits its half second before the first volley

    // The lists, the shot counter, the tools and the best score are checked without running a
    // frame, so all of this must be done before the call returns. Only the destruction of the
    // balls is given a frame.
    game->GameGiveUp();
    EXPECT_TRUE(game->gameGiveUp);
    EXPECT_TRUE(game->mPoolBalls.empty());
    EXPECT_TRUE(game->mFlyBalls.empty());
    EXPECT_TRUE(game->mDeadBalls.empty());
    EXPECT_TRUE(game->mBalls.empty());
    EXPECT_EQ(game->mShootTimes, 0);
    for (const Ref<BallTool>& t : game->mTools)
        EXPECT_FALSE(t->GetGameObject()->ActiveSelf());
    EXPECT_EQ(BestScore(), GetParam().expectedBest);
    // The ladder was stored with the game's progress.
    const std::string stored = PreferenceStore::Shared().Get(DataGameTarget::dataGameTargetName);
    EXPECT_EQ(nlohmann::json::parse(stored)[0]["currentAmount"], 7);

    Frames(1);
    for (const Ref<Ball>& ball : everyBall)
        EXPECT_TRUE(ball.IsEmpty()) << "every ball of the game is destroyed";
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_EQ(game->mBallFilter->GetBall(), nullptr) << "the filter's ball reads as empty";
    // The routines have ended: nothing is supplied, shot or shown any more.
    Frames(180);
    // Three seconds are far longer than the half second the shooting routine was waiting and the
    // 0.1 s between supplied balls, so a routine that survived would have left a trace by now.
    EXPECT_TRUE(game->mBalls.empty());
    EXPECT_EQ(game->mShootTimes, 0);
    EXPECT_FALSE(game->ToolIsShow());
}

INSTANTIATE_TEST_SUITE_P(Cases, GiveUp, ::testing::Values(GiveUpCase{10, 27}, GiveUpCase{40, 40}),
                         [](const ::testing::TestParamInfo<GiveUpCase>& i) {
                             return CaseName(i.index, fmt::format("old best {}", i.param.oldBest));
                         });

// The best score on the screen is never below the score beside it: a game that beats the best
// shows its score as the best at once, and a continue keeps it so; the record itself is written
// when the game is given up.
TEST_F(GameFlow, ANewBestScoreShowsAtOnceAndStaysThroughAContinue)
{
    DataUser::Instance()->SetBestScore(3);
    DataUser::Instance()->AddCoins(30);
    ASSERT_NE(Boot(), nullptr);
    EXPECT_EQ(game->mBestScoreTxt->GetText(), "Best 3");
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 2);
    FramesUntil([&] { return game->mScore == 2; }, 60);
    ASSERT_EQ(game->mScore, 2);
    EXPECT_EQ(game->mBestScoreTxt->GetText(), "Best 3") << "below the best, the best stands";
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 7);
    FramesUntil([&] { return game->mScore == 9; }, 60);
    ASSERT_EQ(game->mScore, 9);
    EXPECT_EQ(game->mScoreTxt->GetText(), "9");
    EXPECT_EQ(game->mBestScoreTxt->GetText(), "Best 9") << "beaten in this game";
    EXPECT_EQ(BestScore(), 3) << "the record waits for the end of the game";
    game->GameContinue();
    EXPECT_EQ(game->mBestScoreTxt->GetText(), "Best 9") << "after a continue";

    game->GameRetry();
    EXPECT_EQ(BestScore(), 9);
    EXPECT_EQ(game->mBestScoreTxt->GetText(), "Best 9");
    EXPECT_EQ(game->mScoreTxt->GetText(), "0");
    EXPECT_EQ(game->mScore, 0);
    EXPECT_FALSE(game->gameGiveUp);
    EXPECT_EQ(game->mPoolBalls.size(), 50u);
    // The new game runs its own routines: the lane fills again.
    WaitFullLane();
}

TEST_F(GameFlow, WhilePausedTheLaneFillsTheToolsCountAndCollectedBallsAreCarriedBack)
{
    ASSERT_NE(Boot(), nullptr);
    game->GamePause();
    Frames(2);
    ASSERT_TRUE(game->gamePause);
    BallTool* tool = game->mTools.front().Get();
    tool->Show({20, -20, 0});
    WaitFullLane();
    // The tool's countdown needs several seconds, hence the high limit. All of it runs with the
    // pause pop-up open.
    FramesUntil([&] { return tool->isReady; }, 700);
    EXPECT_TRUE(tool->isReady) << "a tool counts down while the pause pop-up is open";
    // A collected ball is carried back and dropped while paused too.
    control->uiPause->ContinueGame();
    FramesUntil([&] { return Open("UIPause") == 0; }, 120);
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    Ball* ball = Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 3);
    FramesUntil([&] { return game->mScore == 3; }, 60);
    ASSERT_EQ(game->mScore, 3);
    game->GamePause();
    // Paused right after the ball scored, so most of its way back takes place during the pause. A
    // body and the ball layer show that it has been dropped again.
    Frames(20);
    ASSERT_TRUE(game->gamePause);
    EXPECT_EQ(ball->GetGameObject()->GetLayer(), LayerManager::Instance()->LayerBall);
    EXPECT_NE(ball->GetBody(), nullptr) << "dropped back into the funnel";
    EXPECT_TRUE(game->gamePause);
    EXPECT_EQ(game->mShootTimes, 0);
}

TEST_F(GameFlow, ARetryEndsTheAbandonedGamesRoutinesBeforeTheNewOnesStart)
{
    // The shooting is well under way when the retry comes, so supply and shooting routines of the
    // old game are both running and have to be ended.
    Online(kOneSecondPause, kTripleUp);
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    FramesUntil([&] { return game->mShootTimes > 0; }, 600);
    ASSERT_GT(game->mShootTimes, 0);
    game->GameRetry();
    EXPECT_TRUE(game->mDragGuide->ActiveSelf());
    EXPECT_EQ(game->mShootTimes, 0);
    // One supply routine: one ball every 0.1 s and a frame at most; nothing is shot.
    std::vector<uint64_t> entries;
    size_t lane = game->mBalls.size();
    for (int i = 0; i < 400; ++i) {
        engine.Frame();
        if (game->mBalls.size() > lane)
            entries.push_back(Time::FrameCount());
        lane = game->mBalls.size();
    }
    // The lane takes 17 balls and then the supply stops; 400 frames would have room for more than
    // 50. More entries would mean that balls were shot and replaced.
    ASSERT_EQ(entries.size(), 17u);
    // 0.1 s is 6 frames, and the extra frame makes the smallest gap 7. Two supply routines side by
    // side would put balls in at shorter gaps.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_GE(entries[i] - entries[i - 1], 7u);
    EXPECT_EQ(game->mShootTimes, 0);
    EXPECT_FALSE(game->IsShootingStarted());
    EXPECT_FALSE(game->ToolIsShow());
}

TEST_F(GameFlow, ShowingTheScreenAgainResetsItAndStartsAFreshGame)
{
    ASSERT_NE(Boot(), nullptr);
    TapGuide();
    game->mJumpBoard->SetWorldPosition({1.2f, game->mJumpBoard->GetWorldPosition().y, 0});
    // The board, the badge, a tool and the score are all taken out of their starting state, so
    // each check after the new Show has something to prove.
    game->mChallengeFinish->SetActive(true);
    game->mTools.front()->Show({20, -20, 0});
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 4);
    FramesUntil([&] { return game->mScore == 4; }, 60);
    // Left for home: given up and hidden; its routines end with it.
    game->GameGiveUp();
    game->Close(false);
    Frames(40);
    ASSERT_FALSE(game->IsShow());
    EXPECT_EQ(BestScore(), 4);

    game->Show(true);
    FramesUntil([&] { return !game->mPoolBalls.empty(); }, 120);
    ASSERT_EQ(game->mPoolBalls.size(), 50u);
    EXPECT_FLOAT_EQ(game->mJumpBoard->GetWorldPosition().x, 0.0f);
    EXPECT_FALSE(game->mChallengeFinish->ActiveSelf());
    EXPECT_FALSE(game->ToolIsShow());
    EXPECT_EQ(game->mScore, 0);
    EXPECT_EQ(game->mScoreTxt->GetText(), "0");
    EXPECT_EQ(game->mBestScoreTxt->GetText(), "Best 4");
    EXPECT_TRUE(game->mDragGuide->ActiveSelf());
    EXPECT_FALSE(game->gameGiveUp);
    EXPECT_FALSE(game->IsShootingStarted());
    WaitFullLane();
}

// Index of the target that should be current when the screen opens; the first, a middle and the
// last one are tried, and the case with none left.
struct PictureCase {
    int current; // -1: every target finished
};

class TargetPicture : public GameFixture, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(TargetPicture, TheCurrentTargetsPictureAndProgressAreShown)
{
    const int current = GetParam().current;
    // For -1 the whole ladder is finished, otherwise just the targets before the wanted one. This
    // comes before Boot, so that the screen starts with the right picture.
    FinishTargetsBefore(current < 0 ? DataGameTarget::kTargetCount : current);
    ASSERT_NE(Boot(), nullptr);
    ASSERT_EQ(Targets().mCurrentTargetIndex(), current);
    ASSERT_EQ(game->mChallengeImgs.size(), 10u);
    // At most one picture may be up. With current at -1 no index matches, so the same line demands
    // that all ten are hidden.
    for (size_t i = 0; i < game->mChallengeImgs.size(); ++i)
        EXPECT_EQ(game->mChallengeImgs[i]->ActiveSelf(), static_cast<int>(i) == current) << "picture " << i;
    if (current >= 0) {
        EXPECT_EQ(game->mChallengeTargetObj.Get(), game->mChallengeImgs[static_cast<size_t>(current)].Get());
        EXPECT_TRUE(game->mChallengeProgressText->GetGameObject()->ActiveSelf());
        EXPECT_EQ(game->mChallengeProgressText->GetText(),
                  fmt::format("0/{}", Targets().GetDataGameTarget()[static_cast<size_t>(current)].targetAmount));
    } else {
        EXPECT_FALSE(game->mChallengeProgressText->GetGameObject()->ActiveSelf());
    }
    EXPECT_FALSE(game->mChallengeFinish->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetPicture, ::testing::Values(PictureCase{0}, PictureCase{3}, PictureCase{9}, PictureCase{-1}),
                         [](const ::testing::TestParamInfo<PictureCase>& i) {
                             return CaseName(i.index, fmt::format("target {}", i.param.current));
                         });

TEST_F(GameFlow, TheCoinLabelFollowsCoinsGrantedElsewhere)
{
    ASSERT_NE(Boot(), nullptr);
    EXPECT_EQ(game->mCoinsTxt->GetText(), "0");
    // Adding coins changes the data but not the label. Code that grants coins has to send
    // UPDATE_COINS as well, or the screen keeps the old number.
    DataUser::Instance()->AddCoins(12);
    EXPECT_EQ(game->mCoinsTxt->GetText(), "0");
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(game->mCoinsTxt->GetText(), "12");
}

// The game's analytics events as the phone's agent receives them.
class RecordingAnalytics : public AnalyticsAgent {
public:
    // The list stays the caller's and is written to directly, so it must outlive the agent.
    explicit RecordingAnalytics(std::vector<std::pair<std::string, std::string>>* out) : mOut(out) {}
    void OnEvent(const std::string& key, const std::string& value) override
    {
        // The comparison with 0 accepts the prefix at the very start of the key only. Other events
        // are dropped, so the tests can compare the complete list.
        if (key.rfind("UMENG_EVENT_GAME_", 0) == 0)
            mOut->emplace_back(key, value);
    }

private:
    std::vector<std::pair<std::string, std::string>>* mOut;
};

class GameEvents : public GameFixture {
protected:
    using Events = std::vector<std::pair<std::string, std::string>>;
    // Called after Boot in these tests, so the events of the first start are not in the list.
    void Record() { DeviceBridge::Install(std::make_unique<FixturePhone>(), std::make_unique<RecordingAnalytics>(&events)); }
    Events events;
};

TEST_F(GameEvents, EachStepOfAGameIsReportedWithTheCurrentTarget)
{
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    Record();
    SetCoins(30);
    // A retry reports the end of the old game first and then the new start. The number at the end
    // of each key is the index of the current target, 0 here.
    game->GameRetry();
    EXPECT_EQ(events, (Events{{"UMENG_EVENT_GAME_EVENT_0", "retry"}, {"UMENG_EVENT_GAME_EVENT_0", "start"}}));
    events.clear();
    TapGuide();
    PlayUntilGameOver();
    EXPECT_EQ(events, (Events{{"UMENG_EVENT_GAME_OVER_0", "ball:0,task%:0"}, {"UMENG_EVENT_GAME_EVENT_0", "gameover"}}));
    events.clear();
    control->uiContinue->Continue();
    FramesUntil([&] { return !game->mPoolBalls.empty(); }, 120);
    EXPECT_EQ(events, (Events{{"UMENG_EVENT_GAME_EVENT_0", "continue"}}));
    PlayUntilGameOver();
    // The second game over has just been reported again and is cleared, so the list below holds
    // nothing but the free continue, whose value differs from that of the paid one.
    events.clear();
    MessageBus::Broadcast("GAME_CONTINUE");
    FramesUntil([&] { return !game->mPoolBalls.empty(); }, 120);
    EXPECT_EQ(events, (Events{{"UMENG_EVENT_GAME_EVENT_0", "continuefree"}}));
}

TEST_F(GameEvents, AGameThatReachedItsTargetEndsWithTheFinishEvents)
{
    Online(kShortPause, kDrain);
    // Targets 0 to 3 are finished, which makes index 4 current; the keys below therefore end in 4.
    FinishTargetsBefore(4);
    ASSERT_NE(Boot(), nullptr);
    Record();
    Count(4, 99);
    TapGuide();
    // The hundredth "Touch  double" comes from the real tool.
    BallTool* doubleBall = nullptr;
    // The tool is looked up by its type, so the test does not depend on its place in mTools.
    for (const Ref<BallTool>& tool : game->mTools)
        if (dynamic_cast<BallDoubleBall*>(tool.Get()))
            doubleBall = tool.Get();
    ASSERT_NE(doubleBall, nullptr);
    doubleBall->Show({20, -20, 0});
    // A ball is sent at the tool only after its countdown, when it is ready to react.
    FramesUntil([&] { return doubleBall->isReady; }, 700);
    Spawn(doubleBall->GetGameObject()->GetWorldPosition() + Vector3{0, 0.75f, 0}, {0, -2});
    FramesUntil([&] { return Targets().GetDataGameTarget()[4].finished; }, 60);
    ASSERT_TRUE(Targets().GetDataGameTarget()[4].finished);
    EXPECT_EQ(Targets().GetStartGameWith(), 5);
    // Every ball of the game goes into the dead zone, the two from the tool too.
    for (const Ref<Ball>& flying : std::vector<Ref<Ball>>(game->mFlyBalls))
        if (flying)
            Fly(flying.Get(), Node("Field/DeadZone")->GetWorldPosition(), {0, -1});
    PlayUntilGameOver();
    // With the target reached, the finish pair takes the place of the game over pair, and the task
    // part reads 1 instead of 0.
    EXPECT_EQ(events, (Events{{"UMENG_EVENT_GAME_FINISH_4", "ball:0,task%:1"}, {"UMENG_EVENT_GAME_EVENT_4", "finish"}}));
    EXPECT_EQ(Open("UITipChallengeFinish"), 1);
}

TEST_F(GameEvents, WithEveryTargetFinishedTheEventsCarryMinusOne)
{
    Online(kShortPause, kDrain);
    FinishTargetsBefore(DataGameTarget::kTargetCount);
    ASSERT_NE(Boot(), nullptr);
    Record();
    game->GameRetry();
    // The index of -1 goes into the key as it is, so the events keep their form when no target is
    // left.
    EXPECT_EQ(events, (Events{{"UMENG_EVENT_GAME_EVENT_-1", "retry"}, {"UMENG_EVENT_GAME_EVENT_-1", "start"}}));
    EXPECT_EQ(RankRuns(game->mPoolBalls), (std::vector<std::pair<int, int>>{{25, 5}, {15, 6}})) << "the last opening set";
    events.clear();
    TapGuide();
    PlayUntilGameOver();
    // No target to report: the ladder counts as reached; the continue is offered as usual.
    EXPECT_EQ(events, (Events{{"UMENG_EVENT_GAME_OVER_-1", "ball:0,task%:1"}, {"UMENG_EVENT_GAME_EVENT_-1", "gameover"}}));
    EXPECT_EQ(Open("UIContinue"), 1);
}

} // namespace
} // namespace bb::test
