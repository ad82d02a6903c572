#pragma once

#include "gameplay/BallTool.h"

namespace bb {

// The coin tool: a flying ball (copies too) that passes through it gives a coin, two for a
// double ball, and releases a flying star. Counts for "Get  stars" once per coin.
class BallAddCoin : public BallTool {
    BB_COMPONENT(BallAddCoin)
public:
    // A shorter countdown (100 steps of 0.035 s) this tool also carries. The show sequence
    // keeps the common 8 s countdown, like the other tools, so every tool gives the player the
    // same time to aim at it.
    static constexpr double kShortProgressStep = 0.035;
    virtual Routine ShowShortProgress();

    void ShowTipText(Ball* ball) override;
    void OnTriggerEnter2D(Collider2D* other) override;
};

} // namespace bb
