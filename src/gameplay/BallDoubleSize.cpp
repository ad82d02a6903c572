/*
 * Runs the double-size tool from its delayed appearance, through a single accepted touch, to its
 * shrinking exit. Readiness and deactivation are set in the ScaleTo callbacks.
 */
#include "gameplay/BallDoubleSize.h"

#include "gameplay/Ball.h"
#include "gameplay/Speaker.h"
#include "engine/core/GameObject.h"

namespace bb {

Routine BallDoubleSize::DoShow()
{
    SetFill(1);
    co_await WaitSeconds(kHiddenSeconds);
    ScaleTo(1, [](BallTool& tool) { tool.isReady = true; });
}

Routine BallDoubleSize::ShowProgress()
{
    co_await WaitSeconds(kLeaveDelay);
    ScaleTo(0, [](BallTool& tool) { tool.GetGameObject()->SetActive(false); });
}

void BallDoubleSize::OnTriggerEnter2D(Collider2D* other)
{
    Ball* ball = TouchingBall(other, true);
    if (!ball)
        return;
    ball->SetRankDouble();
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayHitDoubleSize();
    // Cleared at the touch, so the tool already reads as not ready during the 0.2 s wait and the
    // shrinking.
    isReady = false;
    ShowTipText(ball);
    StartRoutine(ShowProgress());
}

void BallDoubleSize::ShowTipText(Ball* ball)
{
    BallTool::ShowTipText(ball);
    ShowFlyText("Double Size", ball->GetTrailColor());
}

} // namespace bb
