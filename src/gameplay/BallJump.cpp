/*
 * Answers a ball's contact with the board with target counts, a sound, a new sideways speed and a
 * hit effect. OnCollisionEnter2D drops contacts that are not a flying ball, then works through
 * these in order, each skipped when its receiver is absent. SideSpeedAfterBounce is a plain
 * calculation without state. The game is told last, when the ball already has its new velocity.
 */
#include "gameplay/BallJump.h"

#include "gameplay/Ball.h"
#include "gameplay/Speaker.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"
#include "screens/UIControl.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collision2D.h"

#include <algorithm>
#include <cmath>

namespace bb {

namespace {
// "Bounce  any  ball" (three rungs of the ladder), then the two side targets.
constexpr int kBounceTargets[] = {0, 3, 7};
constexpr int kRightSideTarget = 2;
constexpr int kLeftSideTarget = 5;
} // namespace

float BallJump::SideSpeedAfterBounce(float vx, float ballX, float middle)
{
    // A vx of 2.0 gives 5.0 and is cut to 3.0; 0.8 gives 2.0 and stays; 0.2 gives 0.5 and falls
    // through to the minimum.
    const float sharpened = std::clamp(vx * kSideFactor, -kMaxSideSpeed, kMaxSideSpeed);
    if (std::fabs(sharpened) >= kMinSideSpeed)
        return sharpened;
    if (std::fabs(vx) > kStraight)
        return vx > 0 ? kMinSideSpeed : -kMinSideSpeed;
    // The strict comparison sends a ball exactly at the middle to the right, so the result is
    // never zero.
    return ballX > middle ? -kMinSideSpeed : kMinSideSpeed;
}

void BallJump::OnCollisionEnter2D(const Collision2D& collision)
{
    Ball* ball = Ball::FlyingBallOf(collision.gameObject);
    if (!ball)
        return;
    DataGameTarget* targets = DataGameTarget::Instance();
    if (targets)
        for (int index : kBounceTargets)
            targets->CheckGameTargetOut(index);
    const float dx = ball->GetGameObject()->GetWorldPosition().x - GetGameObject()->GetWorldPosition().x;
    if (targets) {
        // A dx of exactly 0 counts for neither side.
        if (dx > 0)
            targets->CheckGameTargetOut(kRightSideTarget);
        else if (dx < 0)
            targets->CheckGameTargetOut(kLeftSideTarget);
    }
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayJump();
    UIGame* game = UIGame::Current();
    const Vector2 v = ball->GetBodyVelocity();
    const float middle = game ? game->GetFieldMiddleX() : 0.0f;
    ball->SetBodyVelocity({SideSpeedAfterBounce(v.x, ball->GetGameObject()->GetWorldPosition().x, middle), v.y});
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowHitEffect(ball->GetGameObject()->GetWorldPosition(), ball->GetTrailColor());
    if (game) {
        game->OnBallBounced(ball);
        game->UpdateTargetProgress();
    }
}

} // namespace bb
