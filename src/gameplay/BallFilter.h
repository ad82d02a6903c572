#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace bb {

class Ball;
class UIGame;

// The trigger area at the bottom of the funnel: catches one resting ball at a time, switches
// its physics off and holds it at `mBallFilterPos` until the supply routine has rolled it into
// the lane and lets go (ReSetBall). A held ball that was destroyed reads as empty, so the filter
// catches again.
class BallFilter : public Component {
    BB_COMPONENT(BallFilter)
public:
    Ref<UIGame> uiGame;
    Ref<GameObject> mBallFilterPos;
    Ref<Ball> mBall;

    Ball* GetBall() const { return mBall.Get(); }
    void ReSetBall() { mBall.Reset(); }

    void OnTriggerStay2D(Collider2D* other) override;
    void BindFields(FieldBinder& b) override;
};

} // namespace bb
