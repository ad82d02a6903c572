#pragma once

#include "engine/core/Math.h"
#include "engine/tween/TweenEase.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace bb {

class GameObject;

// Names one running tween; empty (id 0) when none was started.
struct TweenHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Fire-and-forget tweens of a node's transform. They advance on game time once a frame at the
// start of the frame (FramePhase::BeginFrame, before the fixed steps and Update), so a tween
// started in frame N first moves in frame N + 1 and a 0.3 s tween completes in frame N + 18 at
// 60 frames per second, together with a routine that waits 0.3 s from the same frame. On
// completion the value is set exactly to the target, then the callback runs, inside the frame
// loop; tweens that complete in the same frame complete in the order they were started. A tween
// whose node is destroyed is dropped without its callback. The easing defaults to OutQuad.
class Tween {
public:
    static TweenHandle ScaleTo(GameObject* node, Vector3 target, float duration, std::function<void()> onComplete = {},
                               Ease ease = Ease::OutQuad);
    // Local position (the node's transform in its parent).
    static TweenHandle MoveTo(GameObject* node, Vector3 target, float duration, std::function<void()> onComplete = {},
                              Ease ease = Ease::OutQuad);

    // Stops a tween where it is; its callback does not run.
    static void Kill(TweenHandle handle);
    // Stops every tween of `node`.
    static void KillAll(const GameObject* node);
    static bool IsActive(TweenHandle handle);
    static size_t ActiveCount();
};

} // namespace bb
