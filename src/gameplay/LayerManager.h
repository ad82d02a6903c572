#pragma once

#include "common/ProcessSingleton.h"

namespace bb {

// The layer numbers that separate balls at rest from balls in flight. Contact handlers of the
// field ignore everything that is not on LayerFlyBall; the funnel's filter takes only
// LayerBall. Which layers collide is a setting of the scene's physics world. Single instance.
class LayerManager : public ProcessSingleton<LayerManager> {
public:
    int LayerUI = 5;
    // Balls in the reserve, falling into the funnel, in the lane, falling back, lost.
    int LayerBall = 8;
    // Balls in flight: from the shot (or the spawn) until lost, or until the end of the
    // return path once collected.
    int LayerFlyBall = 9;
    int LayerProperty = 10;

private:
    friend ProcessSingleton;
    LayerManager() = default;
};

} // namespace bb
