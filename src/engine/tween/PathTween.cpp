/*
 * Moves a node along a chain of straight segments at a pace set by length. SetPath measures the
 * points once, PointAt turns a factor into a place on them, and Goto writes that place to the
 * node. While mPlaying is set, Update adds frame time to mElapsed, eases the result and hands it
 * to Goto, so playback and direct placement share one route.
 */
#include "engine/tween/PathTween.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace bb {

void PathTween::BindFields(FieldBinder& b)
{
    // Points go through a local list so that SetPath rebuilds the lengths along with them; an
    // empty list leaves the current path alone.
    std::vector<Vector3> points;
    b.Bind("points", points);
    if (!points.empty())
        SetPath(std::move(points));
    b.Bind("duration", duration);
    std::string easeName;
    b.Bind("ease", easeName);
    if (!easeName.empty() && !TweenEase::Parse(easeName, ease))
        b.Error("field 'ease': unknown ease '{}'", easeName);
    b.Bind("autoPlay", autoPlay);
    b.BindAction("onComplete", onComplete);
}

void PathTween::SetPath(std::vector<Vector3> points)
{
    mPoints = std::move(points);
    mCumulative.assign(mPoints.size(), 0.0f);
    mLength = 0;
    for (size_t i = 1; i < mPoints.size(); ++i) {
        mLength += (mPoints[i] - mPoints[i - 1]).Length();
        mCumulative[i] = mLength;
    }
}

Vector3 PathTween::PointAt(float factor) const
{
    if (mPoints.empty())
        return GetGameObject()->GetWorldPosition();
    if (mPoints.size() == 1 || mLength <= 0)
        return mPoints.front();
    // With segments 3 and 1 long, mCumulative is {0, 3, 4}: factor 0.875 gives distance 3.5, which
    // falls in the second segment at k = 0.5.
    const float distance = math::Clamp01(factor) * mLength;
    // The first segment whose end lies at or beyond the distance.
    auto it = std::lower_bound(mCumulative.begin() + 1, mCumulative.end(), distance);
    if (it == mCumulative.end())
        return mPoints.back();
    const size_t i = static_cast<size_t>(it - mCumulative.begin());
    const float segment = mCumulative[i] - mCumulative[i - 1];
    // A zero segment is met here when the path begins with two equal points and the distance is 0;
    // k = 1 avoids dividing by zero.
    const float k = segment > 0 ? (distance - mCumulative[i - 1]) / segment : 1.0f;
    return Vector3::Lerp(mPoints[i - 1], mPoints[i], k);
}

void PathTween::Goto(float factor)
{
    if (!std::isfinite(factor)) {
        Log::Warn("PathTween: '{}': factor {} is not a number; ignored", GetGameObject()->GetPath(), factor);
        return;
    }
    // Clamping also catches eases that overshoot: the node waits at the end of the path instead of
    // leaving it.
    mFactor = math::Clamp01(factor);
    if (mPoints.empty())
        return;
    GetGameObject()->SetWorldPosition(PointAt(mFactor));
}

void PathTween::Play()
{
    if (mPoints.empty()) {
        Log::Warn("PathTween: '{}': no path to play", GetGameObject()->GetPath());
        return;
    }
    mPlaying = true;
}

void PathTween::Rewind()
{
    mPlaying = false;
    mElapsed = 0;
    Goto(0);
}

void PathTween::ResetPath()
{
    Rewind();
    Play();
}

std::vector<Vector3> PathTween::GetPathPoints(const std::vector<Vector3>& points)
{
    SetPath(points);
    Rewind();
    Play();
    std::vector<Vector3> samples;
    if (points.empty())
        return samples;
    // Single precision on purpose: ten additions of 0.1f pass 1, so the end is not sampled.
    for (float f = 0; f <= 1; f += 0.1f) {
        // Sampling really moves the node, and mElapsed stays 0, so the next Update takes it back
        // near the start.
        Goto(f);
        samples.push_back(GetGameObject()->GetWorldPosition());
    }
    return samples;
}

void PathTween::Start()
{
    if (autoPlay)
        ResetPath();
}

void PathTween::Update()
{
    if (!mPlaying)
        return;
    mElapsed += Time::DeltaTime();
    const double t = duration > 0 ? mElapsed / duration : 1.0;
    if (t >= 1.0 - 1e-6) {
        // Cleared before the callback runs, so onComplete may call ResetPath and the new run keeps
        // playing.
        mPlaying = false;
        Goto(TweenEase::Evaluate(ease, 1));
        onComplete.Invoke();
        return;
    }
    Goto(TweenEase::Evaluate(ease, static_cast<float>(t)));
}

} // namespace bb
