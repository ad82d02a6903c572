// Launching and supply: the supply routine rolls the filter's ball into the lane, the shooting
// routine fires the front ball in volleys drawn from the difficulty strategy.
#include "gameplay/UIGame.h"

#include "gameplay/Ball.h"
#include "gameplay/BallFilter.h"
#include "gameplay/BallShooter.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/LayerManager.h"
#include "data/DataGameStrategy.h"
#include "data/Strategy.h"
#include "engine/core/GameObject.h"

#include <cmath>

namespace bb {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr double kShotInterval = 0.15;
constexpr double kFirstVolleyWait = 0.5;
constexpr double kSupplyHandOver = 0.1;
} // namespace

Vector2 UIGame::GetVelocity(float angle, float vel)
{
    return {std::cos(angle * kDegToRad) * vel, std::sin(angle * kDegToRad) * vel};
}

void UIGame::AutoSupplyBall() { StartGameRoutine(DoAutoSupplyBall()); }

Routine UIGame::DoAutoSupplyBall()
{
    while (!gameGiveUp) {
        if (static_cast<int>(mBalls.size()) > kLaneFull - 1) {
            co_await WaitFrame{};
            continue;
        }
        Ball* held = mBallFilter ? mBallFilter->GetBall() : nullptr;
        if (mBalls.size() < mPoolBalls.size() && held) {
            RollTheBall(held);
            co_await WaitSeconds(kSupplyHandOver);
            if (gameGiveUp)
                co_return;
            if (mBallFilter)
                mBallFilter->ReSetBall();
        }
        co_await WaitFrame{};
    }
}

void UIGame::AutoShootBall()
{
    if (mShootingStarted)
        return; // once per game: a second touch on the guide does not start a second routine
    mShootingStarted = true;
    StartGameRoutine(DoAutoShootBall());
}

// Lost-ball rule: a volley drawn after a ball was lost (since the previous volley was drawn)
// is cut to a single ball, which gives the player a moment to recover after a miss. The count
// is noted after the draw, so the losses of one volley and its pause count for the next draw.
Routine UIGame::DoAutoShootBall()
{
    while (static_cast<int>(mBalls.size()) <= kLaneFull - 1 && !gameGiveUp)
        co_await WaitFrame{};
    if (!gameGiveUp)
        co_await WaitSeconds(kFirstVolleyWait);
    if (gameGiveUp)
        co_return;
    StartGameRoutine(DoAutoShowTool());
    DataGameStrategy* tables = DataGameStrategy::Instance();
    if (!tables)
        co_return;
    Strategy strategy = tables->GetStrategyByScore(mScore);
    mLostBallsNoted = mLostBallsThisGame;
    while (!gameGiveUp) {
        int ballCount = strategy.PopOneBall();
        const auto [angle, speed] = strategy.PopOneShoot();
        if (mLostBallsThisGame > mLostBallsNoted && ballCount > 1)
            ballCount = 1;
        mLostBallsNoted = mLostBallsThisGame;
        const Vector2 velocity = GetVelocity(angle, speed);
        const int shotsBefore = mShootTimes;
        for (int i = 0; i < ballCount; ++i) {
            co_await WaitSeconds(kShotInterval);
            if (gameGiveUp)
                co_return;
            ShootBall(velocity);
        }
        GameRunStats::OnVolley(mShootTimes - shotsBefore);
        co_await WaitSeconds(tables->delay);
        if (gameGiveUp)
            co_return;
        if (strategy.IsEmpty())
            strategy = tables->GetStrategyByScore(mScore);
    }
}

void UIGame::ShootBall(Vector2 velocity)
{
    PruneBallLists();
    if (mBalls.empty() || gamePause)
        return;
    Ball* front = mBalls.front().Get();
    if (!front || !front->GetBallState() || !mBallShooter)
        return;
    mShootTimes += 1;
    GameRunStats::OnShot();
    mBallShooter->Shoot(front, velocity);
    front->GetGameObject()->SetLayer(LayerManager::Instance()->LayerFlyBall);
    front->OpenTrail();
    BeginFlight(*front);
    mFlyBalls.emplace_back(front);
    mBalls.erase(mBalls.begin());
}

void UIGame::AddNewBall(Ball* ball)
{
    if (!ball)
        return;
    BeginFlight(*ball);
    mFlyBalls.emplace_back(ball);
    mPoolBalls.emplace_back(ball);
}

} // namespace bb
