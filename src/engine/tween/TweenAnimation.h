#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/TweenEase.h"

#include <vector>

namespace bb {

class CanvasGroup;
class Graphic;

// An animation prepared in the layout: one property of a node (this one, or `target`) keyed
// over `duration` seconds after `delay`, repeated `loops` times (-1: for ever), restarting or
// going back and forth (yoyo), with an easing over each loop. It can play forwards from where it
// is, backwards to its start, or restart; a dialog plays its entry animations forwards and its
// exit animations backwards, waiting GetDuration() for each.
//
//   {"type": "TweenAnimation", "property": "scale", "from": [0, 0, 1], "to": [1, 1, 1],
//    "duration": 0.3, "delay": 0, "loops": 1, "loopType": "Yoyo", "ease": "OutBack",
//    "autoPlay": false, "onComplete": "FlyTip.OnShown"}
//
// Properties: "scale" (local scale), "anchoredPosition" (x, y of the UI rectangle),
// "position" (local position), "rotation" (degrees about z) and "alpha" (the CanvasGroup of the
// node, else the colour alpha of every graphic of the node and its children). Instead of
// from/to, "keys": [{"t": 0, "value": [...]}, {"t": 0.6, "value": [...]}, ...] gives keyframes
// at fractions of a loop (sorted by t; values between them are linear in the eased time).
// Values are written only while it plays or seeks, so an animation that never ran leaves its
// node as the layout placed it. The time advances in the component's Update, on game time.
class TweenAnimation : public Component {
    BB_COMPONENT(TweenAnimation)
public:
    enum class Property { Scale, AnchoredPosition, Position, Rotation, Alpha };
    enum class LoopType { Restart, Yoyo };
    struct Key {
        float t;
        Vector3 value;
    };

    Property property = Property::Scale;
    Ref<GameObject> target;
    float delay = 0;
    float duration = 1;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool autoPlay = false;
    Event<> onComplete; // a forward play reached the end
    Event<> onRewind;   // a backward play reached the start

    void SetKeys(std::vector<Key> keys);
    const std::vector<Key>& GetKeys() const { return mKeys; }

    void PlayForward();
    void PlayBackwards();
    // From the very start (before the delay), forwards.
    void Restart();
    void Pause() { mPlaying = false; }
    // Back to the start and stopped; the start value is applied.
    void Rewind();
    // To the end at once; onComplete runs.
    void Complete();
    bool IsPlaying() const { return mPlaying; }
    bool IsPlayingBackwards() const { return mPlaying && mDirection < 0; }
    // Delay plus duration times loops, in seconds; infinite for endless loops.
    float GetDuration() const;
    // Where it is, in seconds from the start (0 .. GetDuration()).
    double GetElapsed() const { return mElapsed; }
    // The value the animation gives at `elapsed` seconds from its start.
    Vector3 Evaluate(double elapsed) const;

    void BindFields(FieldBinder& b) override;
    void Start() override;
    void Update() override;

private:
    GameObject* Target() const;
    void ApplyAt(double elapsed);
    bool Endless() const { return loops < 0; }

    std::vector<Key> mKeys{{0, {0, 0, 0}}, {1, {1, 1, 1}}};
    double mElapsed = 0;
    int mDirection = 1;
    bool mPlaying = false;
    // What an alpha animation fades, gathered from the target's subtree: its canvas group, else
    // every graphic in it. Kept while the tree is unchanged (GameObject::StructureEpoch), so a
    // fade does not walk the subtree on every frame.
    uint64_t mFadeEpoch = 0;
    Ref<GameObject> mFadeTarget;
    Ref<CanvasGroup> mFadeGroup;
    std::vector<Ref<Graphic>> mFadeGraphics;
};

} // namespace bb
