/*
 * Turns a ball's touch into a rank-up, after noting it in the run's figures and the game targets
 * and playing the sound.
 */
#include "gameplay/BallRankUp.h"

#include "gameplay/Ball.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/Speaker.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"

namespace bb {

namespace {
constexpr int kTouchUpgradeTarget = 1;
} // namespace

void BallRankUp::OnTriggerEnter2D(Collider2D* other)
{
    Ball* ball = TouchingBall(other, false);
    if (!ball)
        return;
    GameRunStats::OnToolTouched(GameRunStats::Tool::RankUp);
    if (DataGameTarget* targets = DataGameTarget::Instance())
        targets->CheckGameTargetOut(kTouchUpgradeTarget);
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayHitRankUp();
    // Must come before ShowTipText, which reads mRank: an ordinary ball of rank 3 then shows "x
    // 4".
    ball->SetRankUp();
    ShowTipText(ball);
    if (UIGame* game = UIGame::Current())
        game->UpdateTargetProgress();
}

void BallRankUp::ShowTipText(Ball* ball)
{
    BallTool::ShowTipText(ball);
    ShowFlyText("x " + std::to_string(ball->mRank), ball->GetTrailColor());
}

} // namespace bb
