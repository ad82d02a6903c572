/*
 * Runs a tool's timed appearance as a chain: Show starts DoShow, whose grow tween starts the
 * countdown, whose shrink tween deactivates the object. Subclasses' touch handlers get their ball
 * through TouchingBall, which lets nothing through until isReady is set at the end of the growth.
 */
#include "gameplay/BallTool.h"

#include "gameplay/Ball.h"
#include "gameplay/FlyTip.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Image.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"

namespace bb {

void BallTool::BindFields(FieldBinder& b)
{
    b.Bind("mScaleAnim", mScaleAnim);
    b.Bind("mTipParent", mTipParent);
    b.Bind("mProgressImg", mProgressImg);
}

// A scale tween outliving a deactivation would make a hidden tool ready.
void BallTool::OnDisable() { Tween::KillAll(GetGameObject()); }

void BallTool::Show(Vector3 localPos)
{
    GameObject* node = GetGameObject();
    node->SetActive(true);
    // A tween left from an earlier showing would go on changing the scale, and its callback could
    // make the tool ready or hide it.
    Tween::KillAll(node);
    node->SetLocalScale({0, 0, 0});
    node->SetLocalPosition(localPos);
    if (mScaleAnim)
        mScaleAnim->Restart();
    // The countdown does not clear this, so without the reset a tool shown again would take balls
    // while still hidden.
    isReady = false;
    StartRoutine(DoShow());
}

Routine BallTool::DoShow()
{
    SetFill(1);
    co_await WaitSeconds(kHiddenSeconds);
    ScaleTo(1, [](BallTool& tool) {
        tool.isReady = true;
        // The qualified name skips any override of ShowProgress; a subclass with another countdown
        // has to start it from its own DoShow.
        tool.StartRoutine(tool.BallTool::ShowProgress());
    });
}

Routine BallTool::ShowProgress() { return CountDown(kProgressSteps, kProgressStep); }

Routine BallTool::CountDown(int steps, double stepSeconds)
{
    for (int k = 1; k <= steps; ++k) {
        co_await WaitSeconds(stepSeconds);
        // With 100 steps, k = 25 gives 0.75 and k = 100 gives 0, after 8 seconds.
        SetFill(1.0f - static_cast<float>(k) / static_cast<float>(steps));
    }
    co_await WaitSeconds(kLeaveWait);
    ScaleTo(0, [](BallTool& tool) { tool.GetGameObject()->SetActive(false); });
}

void BallTool::ShowTipText(Ball*)
{
    if (mScaleAnim)
        mScaleAnim->Restart();
}

void BallTool::ScaleTo(float target, void (*done)(BallTool&))
{
    Ref<BallTool> self(this);
    Tween::ScaleTo(GetGameObject(), {target, target, target}, kScaleSeconds, [self, done] {
        if (BallTool* tool = self.Get())
            done(*tool);
    });
}

void BallTool::SetFill(float amount)
{
    if (mProgressImg)
        mProgressImg->SetFillAmount(amount);
}

GameObject* BallTool::TipParent() { return mTipParent ? mTipParent.Get() : GetGameObject(); }

void BallTool::ShowFlyText(const std::string& text, Color color)
{
    // Restart sets the age back to zero, so touches at 0, 0.4 and 0.8 s all share one text.
    if (FlyTip* last = mLastTip.Get(); last && last->GetAge() < kTipMergeSeconds) {
        last->Restart(text, color);
        return;
    }
    if (FlyTip* tip = FlyTip::Creat()) {
        tip->Init(TipParent(), text, color);
        mLastTip = Ref<FlyTip>(tip);
    }
}

Ball* BallTool::TouchingBall(Collider2D* other, bool ignoreCopies) const
{
    if (!other || !isReady)
        return nullptr;
    Ball* ball = Ball::FlyingBallOf(other->GetGameObject());
    if (!ball || (ignoreCopies && ball->isCopy))
        return nullptr;
    return ball;
}

} // namespace bb
