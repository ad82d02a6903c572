#include "gameplay/BallJump.h"

#include "gameplay/Ball.h"
#include "gameplay/Speaker.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"
#include "screens/UIControl.h"
#include "engine/Collision2D.h"
#include "engine/GameObject.h"

#include <algorithm>

namespace bb {

namespace {
// "Bounce  any  ball" (three rungs of the ladder), then the two side targets.
constexpr int kBounceTargets[] = {0, 3, 7};
constexpr int kRightSideTarget = 2;
constexpr int kLeftSideTarget = 5;
} // namespace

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
        if (dx > 0)
            targets->CheckGameTargetOut(kRightSideTarget);
        else if (dx < 0)
            targets->CheckGameTargetOut(kLeftSideTarget);
    }
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayJump();
    const Vector2 v = ball->GetBodyVelocity();
    ball->SetBodyVelocity({std::clamp(v.x * kSideFactor, -kMaxSideSpeed, kMaxSideSpeed), v.y});
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowHitEffect(ball->GetGameObject()->GetWorldPosition(), ball->GetTrailColor());
    if (UIGame* game = UIGame::Current())
        game->UpdateTargetProgress();
}

} // namespace bb
