/*
 * Catches a resting ball when the filter is empty and holds it until ReSetBall.
 */
#include "gameplay/BallFilter.h"

#include "gameplay/Ball.h"
#include "gameplay/UIGame.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace bb {

void BallFilter::BindFields(FieldBinder& b)
{
    b.Bind("uiGame", uiGame);
    b.Bind("mBallFilterPos", mBallFilterPos);
}

void BallFilter::OnTriggerStay2D(Collider2D* other)
{
    // The stay event repeats, so a ball already waiting inside is caught once the previous one is
    // released.
    if (mBall || !other)
        return;
    Ball* ball = Ball::RestingBallOf(other->GetGameObject());
    if (!ball)
        return;
    mBall = Ref<Ball>(ball);
    ball->InactivePhysics();
    // Without a bound position, the filter's own is used.
    GameObject* pos = mBallFilterPos ? mBallFilterPos.Get() : GetGameObject();
    ball->GetGameObject()->SetWorldPosition(pos->GetWorldPosition());
}

} // namespace bb
