#pragma once

#include "gameplay/BallTool.h"

namespace bb {

// The double-size tool: it waits, ready, until a flying ball (not a copy) takes it, and then
// leaves: a plain ball becomes double, a double ball splits into three plain balls. Shown as
// "Double Size". No target counts it. Until it is taken no other tool is shown.
class BallDoubleSize : public BallTool {
    BB_COMPONENT(BallDoubleSize)
public:
    static constexpr double kLeaveDelay = 0.2;
    Routine DoShow() override;
    // Its leaving sequence, started by the touch (there is no countdown).
    Routine ShowProgress() override;

    void ShowTipText(Ball* ball) override;
    void OnTriggerEnter2D(Collider2D* other) override;
};

} // namespace bb
