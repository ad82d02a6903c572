#include "gameplay/BallFilter.h"

#include "gameplay/Ball.h"
#include "gameplay/UIGame.h"
#include "engine/Collider2D.h"
#include "engine/FieldBinder.h"
#include "engine/GameObject.h"

namespace bb {

void BallFilter::BindFields(FieldBinder& b)
{
    b.Bind("uiGame", uiGame);
    b.Bind("mBallFilterPos", mBallFilterPos);
}

void BallFilter::OnTriggerStay2D(Collider2D* other)
{
    if (mBall || !other)
        return;
    Ball* ball = Ball::RestingBallOf(other->GetGameObject());
    if (!ball)
        return;
    mBall = Ref<Ball>(ball);
    ball->InactivePhysics();
    GameObject* pos = mBallFilterPos ? mBallFilterPos.Get() : GetGameObject();
    ball->GetGameObject()->SetWorldPosition(pos->GetWorldPosition());
}

} // namespace bb
