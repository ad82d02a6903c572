#pragma once

#include "gameplay/BallTool.h"

namespace bb {

// The rank-up tool: a flying ball that passes through it goes up one rank (a rank-10 ball
// falls back to 5 and spawns a rank-5 copy; a copy keeps its rank), shown as "x " and the new
// rank. Counts for "Touch  upgrade".
class BallRankUp : public BallTool {
    BB_COMPONENT(BallRankUp)
public:

    void ShowTipText(Ball* ball) override;
    void OnTriggerEnter2D(Collider2D* other) override;
};

} // namespace bb
