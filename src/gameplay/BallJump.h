#pragma once

#include "engine/Component.h"

namespace bb {

// On the board's collider: a flying ball that hits the board counts for the bounce targets and
// the side targets, plays the bounce, leaves with its sideways speed sharpened (times 2.5,
// at most 3 either way; the vertical speed the bounce gave is kept) and shows the hit effect.
class BallJump : public Component {
    BB_COMPONENT(BallJump)
public:
    static constexpr float kSideFactor = 2.5f;
    static constexpr float kMaxSideSpeed = 3.0f;
    void OnCollisionEnter2D(const Collision2D& collision) override;
};

} // namespace bb
