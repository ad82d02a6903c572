#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace bb {

class Ball;

// The launcher's muzzle: the world position of the first child of `mBallShooterPos` is where
// every ball leaves from.
class BallShooter : public Component {
    BB_COMPONENT(BallShooter)
public:
    Ref<GameObject> mBallShooterPos;

    // Plays the shot, moves `ball` to the muzzle, switches its physics on (a fresh body), makes
    // it an ordinary ball (no longer a copy) and gives it `volecity`.
    void Shoot(Ball* ball, Vector2 volecity);
    Vector3 GetMuzzlePosition() const;

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
