#pragma once

#include "engine/core/Component.h"

namespace bb {

// On the board's collider: a flying ball that hits the board counts for the bounce targets and
// the side targets, plays the bounce, leaves with its sideways speed sharpened (times 2.5,
// at most 3 either way; the vertical speed the bounce gave is kept) and shows the hit effect.
//
// A ball that would leave slower sideways than kMinSideSpeed leaves at that speed, in its own
// direction, or towards the middle of the field when it came down straight. Straight up and
// down a ball can never reach the collector, and the board gives back more than it gets
// (bounciness 1.3), so a player who keeps the board under it keeps it in the air for ever:
// along the left wall, between the board and the funnel's pocket, such a ball ran up to the
// physics' top speed and the game never ended. The minimum is above the speed under which the
// walls stop bouncing (1 unit/s), so a ball sent into the wall it runs along comes off it.
class BallJump : public Component {
    BB_COMPONENT(BallJump)
public:
    static constexpr float kSideFactor = 2.5f;
    static constexpr float kMaxSideSpeed = 3.0f;
    static constexpr float kMinSideSpeed = 1.2f;
    // Below this a ball counts as coming down straight (what is left of a wall's stop).
    static constexpr float kStraight = 0.01f;
    // The sideways speed a ball that met the board at `vx` leaves with, `ballX` being where it
    // is and `middle` the field's middle (world x).
    static float SideSpeedAfterBounce(float vx, float ballX, float middle);
    void OnCollisionEnter2D(const Collision2D& collision) override;
};

} // namespace bb
