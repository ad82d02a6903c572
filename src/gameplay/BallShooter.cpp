/*
 * Places a ball at the muzzle and sends it off with the velocity the caller gives.
 */
#include "gameplay/BallShooter.h"

#include "gameplay/Ball.h"
#include "gameplay/Speaker.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"

namespace bb {

void BallShooter::BindFields(FieldBinder& b) { b.Bind("mBallShooterPos", mBallShooterPos); }

Vector3 BallShooter::GetMuzzlePosition() const
{
    // Without mBallShooterPos the shooter's own object is used, and an object without children
    // serves as the muzzle itself.
    GameObject* pos = mBallShooterPos ? mBallShooterPos.Get() : GetGameObject();
    if (GameObject* first = pos->GetChild(0))
        return first->GetWorldPosition();
    return pos->GetWorldPosition();
}

void BallShooter::Shoot(Ball* ball, Vector2 volecity)
{
    if (!ball)
        return;
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayShoot();
    ball->GetGameObject()->SetWorldPosition(GetMuzzlePosition());
    ball->ActivePhysics();
    ball->isCopy = false;
    // Comes after ActivePhysics because the speed has to land on the fresh body.
    ball->SetBodyVelocity(volecity);
}

} // namespace bb
