/*
 * Reacts to flying balls only, closing the trail and cancelling upward speed.
 */
#include "gameplay/BallBounce.h"

#include "gameplay/Ball.h"
#include "engine/physics/Collision2D.h"

namespace bb {

void BallBounce::OnCollisionEnter2D(const Collision2D& collision)
{
    Ball* ball = Ball::FlyingBallOf(collision.gameObject);
    if (!ball)
        return;
    ball->CloseTrail();
    const Vector2 v = ball->GetBodyVelocity();
    // Sideways and falling motion are kept: (2, 5) becomes (2, 0), while (2, -5) stays.
    if (v.y > 0)
        ball->SetBodyVelocity({v.x, 0});
}

} // namespace bb
