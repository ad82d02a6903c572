#pragma once

#include "engine/core/Component.h"

namespace bb {

// On a surface of the field: a flying ball that touches it loses its trail, and its upward
// speed if it was still rising.
class BallBounce : public Component {
    BB_COMPONENT(BallBounce)
public:
    void OnCollisionEnter2D(const Collision2D& collision) override;
};

} // namespace bb
