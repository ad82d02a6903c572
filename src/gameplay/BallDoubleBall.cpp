/*
 * Responds to a ball entering the double-ball tool: the touch is counted, announced by sound and
 * passed to the ball through SetBallDouble, then the texts and target progress follow. Target
 * data, speaker and game are each optional, and a null one skips just its own step.
 */
#include "gameplay/BallDoubleBall.h"

#include "gameplay/Ball.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/Speaker.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"

namespace bb {

namespace {
constexpr int kTouchDoubleTarget = 4;
} // namespace

void BallDoubleBall::OnTriggerEnter2D(Collider2D* other)
{
    Ball* ball = TouchingBall(other, true);
    if (!ball)
        return;
    GameRunStats::OnToolTouched(GameRunStats::Tool::DoubleBall);
    if (DataGameTarget* targets = DataGameTarget::Instance())
        targets->CheckGameTargetOut(kTouchDoubleTarget);
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayHitDoubleBall();
    ball->SetBallDouble(1.5f);
    ShowTipText(ball);
    if (UIGame* game = UIGame::Current())
        game->UpdateTargetProgress();
}

void BallDoubleBall::ShowTipText(Ball* ball)
{
    BallTool::ShowTipText(ball);
    ShowFlyText("Extra Ball", ball->GetTrailColor());
}

Routine BallDoubleBall::ShowShortProgress() { return CountDown(kProgressSteps, kShortProgressStep); }

} // namespace bb
