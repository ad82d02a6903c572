#pragma once

#include "gameplay/BallTool.h"

namespace bb {

// The double-ball tool: a flying ball (not a copy) that passes through it spawns an extra ball
// of its rank, shown as "Extra Ball". Counts for "Touch  double".
class BallDoubleBall : public BallTool {
    BB_COMPONENT(BallDoubleBall)
public:
    // A shorter countdown (100 steps of 0.035 s) this tool also carries. The show sequence
    // keeps the common 8 s countdown: the extra ball is the tool's whole reward, and a window
    // of 3.5 s lets too few volleys pass to find it.
    static constexpr double kShortProgressStep = 0.035;
    virtual Routine ShowShortProgress();

    void ShowTipText(Ball* ball) override;
    void OnTriggerEnter2D(Collider2D* other) override;
};

} // namespace bb
