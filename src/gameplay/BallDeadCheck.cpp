/*
 * Reports flying balls that enter the trigger to the game, which handles the loss; nothing is
 * changed on the ball here.
 */
#include "gameplay/BallDeadCheck.h"

#include "gameplay/Ball.h"
#include "gameplay/UIGame.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/Collider2D.h"

namespace bb {

void BallDeadCheck::BindFields(FieldBinder& b) { b.Bind("uiGame", uiGame); }

void BallDeadCheck::OnTriggerEnter2D(Collider2D* other)
{
    Ball* ball = other ? Ball::FlyingBallOf(other->GetGameObject()) : nullptr;
    if (!ball)
        return;
    // Without a bound game, the current one is used.
    if (UIGame* game = uiGame ? uiGame.Get() : UIGame::Current())
        game->CheckBallDead(ball);
}

} // namespace bb
