#include "gameplay/BallFan.h"

#include "engine/FieldBinder.h"
#include "engine/TweenAnimation.h"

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
