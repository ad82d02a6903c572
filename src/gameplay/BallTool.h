#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <string>

namespace bb {

class Ball;
class FlyTip;
class Image;
class TweenAnimation;

// Base of the power-up tools. Showing one starts its sequence: invisible (scale 0) for 10 s,
// grow over 0.3 s, ready while `mProgressImg` runs down from 1 to 0 in 100 steps of 0.08 s,
// then after 0.1 s shrink over 0.3 s and deactivate. While ready, every flying ball that enters
// its trigger area is changed by it (the subclasses' touch handlers). The game shows the tools
// one at a time. A tool deactivated from outside stops its sequence with it.
class BallTool : public Component {
public:
    static constexpr double kHiddenSeconds = 10.0;
    static constexpr float kScaleSeconds = 0.3f;
    static constexpr int kProgressSteps = 100;
    static constexpr double kProgressStep = 0.08;
    static constexpr double kLeaveWait = 0.1;
    // Balls through the tool this close after its last floating text show theirs in that text.
    static constexpr double kTipMergeSeconds = 0.5;

    Ref<TweenAnimation> mScaleAnim;
    Ref<GameObject> mTipParent;
    Ref<Image> mProgressImg;
    bool isReady = false;

    virtual void Show(Vector3 localPos);
    virtual Routine DoShow();
    virtual Routine ShowProgress();
    virtual void ShowTipText(Ball* ball);

    void BindFields(FieldBinder& b) override;
    void OnDisable() override;

protected:
    BallTool() = default;
    // The countdown shared by the base and the short countdown of some tools: `steps` fill
    // steps of `stepSeconds`, then the wait, the shrink and deactivation.
    Routine CountDown(int steps, double stepSeconds);
    // Tweens the scale to `target`; `done` runs on completion while the tool still exists.
    void ScaleTo(float target, void (*done)(BallTool&));
    void SetFill(float amount);
    GameObject* TipParent();
    // The tool's floating text: a new one, or its last one shown afresh with `text` while that is
    // younger than kTipMergeSeconds (a volley, or a ball and its copy, made a stack of "x 2"s).
    void ShowFlyText(const std::string& text, Color color);
    // The flying ball of a touch, or null for anything the tools ignore.
    Ball* TouchingBall(Collider2D* other, bool ignoreCopies) const;

private:
    Ref<FlyTip> mLastTip;
};

} // namespace bb
