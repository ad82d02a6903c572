/*
 * Plays and pauses the bound rotation animation; without one, both calls do nothing.
 */
#include "gameplay/BallFan.h"

#include "engine/core/FieldBinder.h"
#include "engine/tween/TweenAnimation.h"

namespace bb {

void BallFan::BindFields(FieldBinder& b) { b.Bind("mFanRotateAnim", mFanRotateAnim); }

void BallFan::StartRotate()
{
    if (mFanRotateAnim)
        mFanRotateAnim->PlayForward();
}

void BallFan::StopRotate()
{
    if (mFanRotateAnim)
        mFanRotateAnim->Pause();
}

} // namespace bb
