/*
 * Binds the hand-set angle and speed after the base fields and fires one shot with them.
 */
#include "gameplay/TestUIGame.h"

#include "engine/core/FieldBinder.h"

namespace bb {

void TestUIGame::BindFields(FieldBinder& b)
{
    UIGame::BindFields(b);
    b.Bind("mTestRadAndVolecity", mTestRadAndVolecity);
}

void TestUIGame::TestShoot() { ShootBall(GetVelocity(mTestRadAndVolecity.x, mTestRadAndVolecity.y)); }

} // namespace bb
