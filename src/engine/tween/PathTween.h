#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/TweenEase.h"

#include <vector>

namespace bb {

// Moves its node along a path of world points, straight from point to point. The factor 0..1
// measures the way along the whole path by length, so the node moves at an even speed whatever
// the spacing of the points. Playing advances the factor over `duration` seconds of game time
// in Update; Goto places the node at any factor at once.
//
// ResetPath and GetPathPoints are the two operations the game's field code uses: rewind and
// start again, and sample a list of points at factors 0, 0.1, ... (in single precision, so ten
// steps of 0.1 overshoot 1 and the end point itself is not sampled: 10 samples).
//
// Template fields: points [[x, y, z], ...], duration, ease, autoPlay.
class PathTween : public Component {
    BB_COMPONENT(PathTween)
public:
    float duration = 1;
    Ease ease = Ease::Linear;
    bool autoPlay = false;
    Event<> onComplete;

    void SetPath(std::vector<Vector3> points);
    const std::vector<Vector3>& GetPath() const { return mPoints; }
    float GetPathLength() const { return mLength; }

    void Play();
    void Pause() { mPlaying = false; }
    // To factor 0, stopped.
    void Rewind();
    bool IsPlaying() const { return mPlaying; }
    // Puts the node at `factor` of the way (clamped to 0..1).
    void Goto(float factor);
    float GetFactor() const { return mFactor; }
    // The point at `factor` of the way, without moving anything.
    Vector3 PointAt(float factor) const;

    // Rewinds the tween to its beginning and starts it again.
    void ResetPath();
    // Replaces the path by `points`, rewinds and starts, then samples the node's world position at
    // factors 0, 0.1, ... while the factor is at most 1.
    std::vector<Vector3> GetPathPoints(const std::vector<Vector3>& points);

    void BindFields(FieldBinder& b) override;
    void Start() override;
    void Update() override;

private:
    std::vector<Vector3> mPoints;
    std::vector<float> mCumulative; // path length up to each point
    float mLength = 0;
    float mFactor = 0;
    double mElapsed = 0;
    bool mPlaying = false;
};

} // namespace bb
