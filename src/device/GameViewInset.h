#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace bb {

// The phone's screen split between the game's view and its banner strips, as an app lays its game
// view out beside the banner view: while a strip shows at the bottom (or top) edge, the scene
// camera fits the whole 720 x 1280 game view into the rest of the screen (scaled uniformly,
// centred, with bars at the sides), so no control and no part of the play field lies under the
// banner. The phone's own layers (root canvases on the "Overlay" sorting layer: banners,
// full-screen ads, sheets) keep the whole screen. Nothing of the game moves: its layout, its
// physics and its touch points (which go through the camera) stay in the game's own units.
//
// The camera's own size and place are kept and come back when the strips go; a new scene's
// camera is taken as it comes.
class GameViewInset {
public:
    // Strip heights in game-view pixels at the bottom and the top edge; 0 for none. Applied to
    // the current scene's camera and overlay roots at once; cheap when nothing changed.
    void Apply(float bottom, float top);
    // The strips that the visible children of `bannerLayer` take (each anchored to one edge).
    static void StripsOf(const GameObject* bannerLayer, float& bottom, float& top);

private:
    Ref<GameObject> mCamera;
    float mBaseSize = 0;
    Vector3 mBasePosition;
    float mBottom = 0, mTop = 0;
};

} // namespace bb
