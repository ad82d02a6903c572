#pragma once

#include "engine/core/Component.h"

namespace bb {

// Clips the canvas graphics below its node to its rectangle (as it lies on screen, axis-aligned),
// as a scroll view's viewport does. Nested masks intersect.
class RectMask2D : public Component {
    BB_COMPONENT(RectMask2D)
};

} // namespace bb
