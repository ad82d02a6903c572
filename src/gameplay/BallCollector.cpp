/*
 * Passes flying balls that enter the trigger to the game for collection, ignoring balls on other
 * layers.
 */
#include "gameplay/BallCollector.h"

#include "gameplay/Ball.h"
#include "gameplay/Speaker.h"
#include "gameplay/UIGame.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/Collider2D.h"

namespace bb {

void BallCollector::BindFields(FieldBinder& b) { b.Bind("uiGame", uiGame); }

void BallCollector::OnTriggerEnter2D(Collider2D* other)
{
    Ball* ball = other ? Ball::FlyingBallOf(other->GetGameObject()) : nullptr;
    if (!ball)
        return;
    // Physics is switched off before the game takes over the ball.
    ball->InactivePhysics();
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayCollect();
    // The bound game takes precedence over the current one.
    if (UIGame* game = uiGame ? uiGame.Get() : UIGame::Current())
        game->CollectBall(ball);
}

} // namespace bb
